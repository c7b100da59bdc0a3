#include "toolkit/ModalDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {
// A title bar's buttons (close, maximise, minimise) and its margins, and a field's and a
// dialog's margins around a text.
constexpr int kTitleButtonsRoom = 140;
constexpr int kTextMargins = 60;
constexpr int kDialogMargins = 40;
}  // namespace

int ExecModal(QDialog& dialog)
{
    QPointer<QWidget> previous = QApplication::activeWindow();
    // The cursor of a long operation must not hide the dialog's buttons behind a wait
    // cursor: the dialog is waiting for the user, not the other way round.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = dialog.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    if (previous && previous->isVisible())
        previous->activateWindow();
    return result;
}

void FitToTexts(QDialog& dialog, const QString& title, const QStringList& texts)
{
    // Qt sizes an input dialog by its label alone: a longer title was cut in the title bar and
    // a longer text in its field. Room for the title with the window manager's buttons beside
    // it, and for each text with the dialog's and the field's margins.
    const QFontMetrics metrics(dialog.font());
    QFont bold = dialog.font();
    bold.setBold(true);
    int width = QFontMetrics(bold).horizontalAdvance(title) + kTitleButtonsRoom;
    for (const QString& text : texts)
        width = std::max(width, metrics.horizontalAdvance(text) + kTextMargins);
    if (const QScreen* screen = dialog.screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    // An input dialog's layout fixes its size from its children's: the field takes the width.
    if (auto* field = dialog.findChild<QLineEdit*>())
        field->setMinimumWidth(std::max(field->minimumWidth(), width - kDialogMargins));
    else
        dialog.setMinimumWidth(std::max(dialog.minimumSizeHint().width(), width));
}

std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label, const QString& initial)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("kwzAskText"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    FitToTexts(dialog, title, {label, initial});
    if (ExecModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString UserDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
                        QString* chosenFilter)
{
    // A folder and a name given as the dialog's start: it opens in the folder with the name
    // in its file name box. A folder that is not there (no documents folder) or a bare name
    // would open it in the program's working folder: the user's documents, else home, then.
    QString start = suggested;
    const QFileInfo info(suggested);
    if (suggested.isEmpty() || info.isRelative() || !info.absoluteDir().exists())
        start = QDir(UserDocumentsFolder()).filePath(info.fileName());
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setObjectName(QStringLiteral("kwzSaveFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (ExecModal(dialog) != QDialog::Accepted)
        return {};
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}
