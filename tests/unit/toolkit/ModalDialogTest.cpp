// The one modal-dialog path: the text and file dialogs built by its helpers and a message
// box run by ExecModal are answered as the scenario runner answers them (whatever modal
// dialog is open, through its keyboard), show the arrow over a long operation's wait cursor
// while they wait, give the wait cursor back, and give the activation back to the window
// that had it.

#include "toolkit/Forms.h"
#include "toolkit/ModalDialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What the driver saw of the dialog while it was open.
struct Seen {
    QString dialogClass;
    QString title;
    bool arrowCursor = false;
};

// Answers the modal dialog that the next ExecModal opens, from inside its event loop.
void AnswerNextDialog(std::function<void(QWidget*)> answer, Seen* seen)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, seen, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            QTimer::singleShot(10, *poll);
            return;
        }
        seen->dialogClass = QString::fromLatin1(modal->metaObject()->className());
        seen->title = modal->windowTitle();
        seen->arrowCursor =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::ArrowCursor;
        answer(modal);
        *poll = nullptr;
    };
    QTimer::singleShot(0, *poll);
}

void Retype(QWidget* modal, const QString& text)
{
    QWidget* field = modal->focusWidget() ? modal->focusWidget() : modal;
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

void Cancel(QWidget* modal)
{
    QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
}

struct DialogCase {
    const char* name;
    // Runs the dialog with `window` as its parent and gives back what it returned.
    std::function<QString(QWidget* window, const QString& folder)> run;
    std::function<void(QWidget* modal, const QString& folder)> answer;
    const char* dialogClass;
    const char* title;
    // The result expected, with {folder} for the temporary folder.
    const char* result;
};

void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

QString AskedText(QWidget* window)
{
    return AskText(window, QStringLiteral("Renomear"), QStringLiteral("Novo nome:"), QStringLiteral("antigo"))
        .value_or(QStringLiteral("<cancelado>"));
}

QString AskedFile(QWidget* window, const QString& folder)
{
    return AskSaveFileName(window, QStringLiteral("Salvar CSV"), QDir(folder).filePath(QStringLiteral("sugerido.csv")),
                           QStringLiteral("Arquivos CSV (*.csv)"));
}

class ModalPath : public ::testing::TestWithParam<DialogCase> {};

TEST_P(ModalPath, IsAnsweredThroughItsKeyboardAndGivesCursorAndActivationBack)
{
    const DialogCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tela"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::setOverrideCursor(Qt::WaitCursor);

    Seen seen;
    AnswerNextDialog([&](QWidget* modal) { c.answer(modal, folder.path()); }, &seen);
    const QString result = c.run(&window, folder.path());

    EXPECT_EQ(seen.dialogClass.toStdString(), c.dialogClass);
    EXPECT_EQ(seen.title.toStdString(), c.title);
    EXPECT_EQ(result, QString::fromUtf8(c.result).replace(QStringLiteral("{folder}"), folder.path()));
    EXPECT_TRUE(seen.arrowCursor) << "the wait cursor hid the dialog";
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 1000)) << "the activation did not come back";
    QApplication::restoreOverrideCursor();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ModalPath,
    ::testing::Values(
        DialogCase{"text_typed", [](QWidget* w, const QString&) { return AskedText(w); },
                   [](QWidget* m, const QString&) { Retype(m, QStringLiteral("Filial Norte")); }, "QInputDialog",
                   "Renomear", "Filial Norte"},
        DialogCase{"text_kept", [](QWidget* w, const QString&) { return AskedText(w); },
                   [](QWidget* m, const QString&) { QTest::keyClick(m->focusWidget(), Qt::Key_Return); },
                   "QInputDialog", "Renomear", "antigo"},
        DialogCase{"text_cancelled", [](QWidget* w, const QString&) { return AskedText(w); },
                   [](QWidget* m, const QString&) { Cancel(m); }, "QInputDialog", "Renomear", "<cancelado>"},
        DialogCase{"file_suggested", [](QWidget* w, const QString& f) { return AskedFile(w, f); },
                   [](QWidget* m, const QString&) { QTest::keyClick(m->focusWidget(), Qt::Key_Return); },
                   "QFileDialog", "Salvar CSV", "{folder}/sugerido.csv"},
        DialogCase{"file_cancelled", [](QWidget* w, const QString& f) { return AskedFile(w, f); },
                   [](QWidget* m, const QString&) { Cancel(m); }, "QFileDialog", "Salvar CSV", ""},
        DialogCase{"message_box",
                   [](QWidget* w, const QString&) {
                       QMessageBox box(QMessageBox::Information, QStringLiteral("KWZ"), QStringLiteral("Pronto."),
                                       QMessageBox::Ok, w);
                       return QString::number(ExecModal(box) == QMessageBox::Ok);
                   },
                   [](QWidget* m, const QString&) { QTest::keyClick(m, Qt::Key_Return); }, "QMessageBox", "KWZ", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text dialog is wide enough for its title beside the title bar's buttons, its label and
// the text it offers: Qt sized it by the label alone, and cut the rest.
TEST(TextDialog, IsAsWideAsItsTexts)
{
    QWidget window;
    window.show();
    const QString title = QStringLiteral("Título do relatório (cópia da definição escolhida)");
    const QString initial = QStringLiteral("Conhecimentos de Transporte Eletrônico emitidos, por data de emissão");
    int dialogWidth = 0, fieldWidth = 0, titleWidth = 0, initialWidth = 0;
    Seen seen;
    AnswerNextDialog(
        [&](QWidget* m) {
            dialogWidth = m->width();
            auto* field = m->findChild<QLineEdit*>();
            fieldWidth = field ? field->width() : 0;
            QFont bold = m->font();
            bold.setBold(true);
            titleWidth = QFontMetrics(bold).horizontalAdvance(title);
            initialWidth = field ? field->fontMetrics().horizontalAdvance(initial) : 0;
            Cancel(m);
        },
        &seen);
    AskText(&window, title, QStringLiteral("Nome:"), initial);

    EXPECT_GE(dialogWidth, titleWidth + 100) << "the title is cut beside the title bar's buttons";
    EXPECT_GT(fieldWidth, initialWidth) << "the text offered is cut in its field";
}

// Where a save dialog starts when the folder it is offered is not there, or no folder at
// all: the user's documents folder when it exists, else home; never the working folder.
struct StartCase {
    const char* name;
    bool documentsExist;
    const char* suggested;  // {home} for the home folder
    const char* expected;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveDialogStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(SaveDialogStart, IsTheDocumentsFolderElseHome)
{
    const StartCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
    if (c.documentsExist)
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    QWidget window;
    window.show();

    Seen seen;
    AnswerNextDialog([](QWidget* m) { QTest::keyClick(m->focusWidget(), Qt::Key_Return); }, &seen);
    const QString result = AskSaveFileName(&window, QStringLiteral("Salvar PDF"),
                                           QString::fromUtf8(c.suggested).replace(QStringLiteral("{home}"), home.path()),
                                           QStringLiteral("Documentos PDF (*.pdf)"));

    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(result, QString::fromUtf8(c.expected).replace(QStringLiteral("{home}"), home.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SaveDialogStart,
    ::testing::Values(StartCase{"documents", true, "{home}/Documents/r.pdf", "{home}/Documents/r.pdf"},
                      StartCase{"no_documents_folder", false, "{home}/Documents/r.pdf", "{home}/r.pdf"},
                      StartCase{"a_bare_name", true, "r.pdf", "{home}/Documents/r.pdf"},
                      StartCase{"a_bare_name_without_documents", false, "r.pdf", "{home}/r.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

// An error shows the error icon and tells the followers of errors; a notice shows the
// information icon and tells them nothing.
TEST(ApplicationMessages, ShowTheIconOfTheirKind)
{
    struct Case {
        std::function<void(const AnsiString&)> show;
        QMessageBox::Icon icon;
        int errorsTold;
    };
    const Case cases[] = {
        {[](const AnsiString& t) { Application->ShowErrorMessage(t); }, QMessageBox::Critical, 1},
        {[](const AnsiString& t) { Application->ShowInformation(t); }, QMessageBox::Information, 0},
    };
    for (const Case& c : cases) {
        int told = 0;
        Application->OnErrorShown = [&told](const QString&) { ++told; };
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        Seen seen;
        AnswerNextDialog(
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                icon = box->icon();
                text = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            },
            &seen);
        c.show(AnsiString::FromQString(QStringLiteral("Não há últimos filtros guardados desta tela nesta base.")));
        Application->OnErrorShown = nullptr;
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, QStringLiteral("Não há últimos filtros guardados desta tela nesta base."));
        EXPECT_EQ(told, c.errorsTold);
    }
}

}  // namespace
