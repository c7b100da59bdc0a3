// The screen as assistive technology reads it: the accessibility tree under the screen's
// window, every field named after its label and its groups, and the menu panel's buttons
// with their mnemonics.

#include "ScreenModule.h"
#include "data/DataModule.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleInterface>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>

namespace {

// Plain copies taken while the tree is walked, so the tests compare values and hold no pointer to
// an accessibility interface.
struct Node {
    QAccessible::Role role;
    QString name;
};

// Every node of the tree under `iface`, by the objectName of its widget.
void Collect(QAccessibleInterface* iface, std::map<QString, Node>& out, int depth = 0)
{
    // A null interface, whether the root or a child, ends the branch. The root is depth 0, so
    // nodes below depth 40 are left out and a lookup of them finds nothing.
    if (!iface || depth > 40)
        return;
    // A node without an objectName is not recorded, but its children are still visited, since the
    // loop below stands outside this condition.
    if (QObject* o = iface->object(); o && !o->objectName().isEmpty()) {
        // On Linux a combo box's Name is its current item; the bridge takes its name from the
        // widget's accessible name and its "labelled by" relations.
        QString name = iface->text(QAccessible::Name);
        if (iface->role() == QAccessible::ComboBox)
            name = o->property("accessibleName").toString();
        // emplace keeps the first entry for a name. Parents are recorded before their children, so
        // a repeated objectName deeper down does not replace the outer one.
        out.emplace(o->objectName(), Node{iface->role(), name});
    }
    for (int i = 0; i < iface->childCount(); ++i)
        Collect(iface->child(i), out, depth + 1);
}

// The modules are made once per suite, while each test opens its own form and reads its tree
// afresh. The parameterized fixtures below inherit this, and each of their suites makes and
// deletes the static pair again.
class ScreenAccessibility : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dataModule = new TDtmDBGeral(DatabaseSettings{});
        // Must come before the first Open(), because the screen takes its data module from those
        // given to Application. Connect() is not called here: these tests look only at widgets and
        // names.
        Application->AddDataModule(dataModule);
        module = new ScreenModule(KWZ_MODULE);
    }
    static void TearDownTestSuite()
    {
        // Deleted in the reverse order of creation, so the data module outlives the module whose
        // forms use it.
        delete module;
        delete dataModule;
    }
    void SetUp() override
    {
        form = module->Open();
        ASSERT_NE(form, nullptr);
        // A snapshot of the form as just opened; names that change later in a test do not show up
        // in it.
        Collect(QAccessible::queryAccessibleInterface(form->Widget()), tree);
    }
    void TearDown() override
    {
        form->Close();
        // No event loop runs between tests, so objects waiting on deleteLater() would linger into
        // the next test's form unless their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static inline ScreenModule* module = nullptr;
    static inline TDtmDBGeral* dataModule = nullptr;
    TForm* form = nullptr;
    std::map<QString, Node> tree;
};

TEST_F(ScreenAccessibility, EveryTextFieldAndComboBoxHasANameOfItsOwn)
{
    std::map<QString, QString> seen;  // name -> the field that has it
    // Counted so that an empty or partial tree cannot pass unnoticed. The sum expected at the end
    // is 2 + 1 + 35 + 12 + 2 + 1 + 1 = 54.
    int fields = 0;
    for (const auto& [object, node] : tree) {
        if (node.role != QAccessible::EditableText && node.role != QAccessible::ComboBox)
            continue;
        ++fields;
        EXPECT_FALSE(node.name.isEmpty()) << object.toStdString() << " has no name";
        // On a duplicate, emplace inserts nothing and returns the earlier entry, which lets the
        // message name both fields.
        auto [it, fresh] = seen.emplace(node.name, object);
        EXPECT_TRUE(fresh) << object.toStdString() << " and " << it->second.toStdString() << " are both named \""
                           << node.name.toStdString() << "\"";
    }
    // The company and registration, five roles of five fields and a kind, two places of six
    // fields, two dates, the direction and the report list.
    EXPECT_EQ(fields, 2 + 1 + 5 * (1 + 6) + 2 * 6 + 2 + 1 + 1);
}

struct NameCase {
    const char* object;
    const char* name;
};

class ScreenFieldName : public ScreenAccessibility, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ScreenFieldName, ComesFromItsLabelAndGroups)
{
    const auto it = tree.find(QString::fromUtf8(GetParam().object));
    // Has to be fatal, since the next line dereferences the iterator.
    ASSERT_NE(it, tree.end()) << "not in the accessibility tree";
    EXPECT_EQ(it->second.name.toStdString(), GetParam().name);
}

// Names run from the narrowest part to the widest: "Inscrição, Cliente, Remetente" ends with the
// outermost group. The object name becomes the test's suffix, so it must be unique here and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, ScreenFieldName,
    ::testing::Values(NameCase{"medCdEmpresa", "Empresa"}, NameCase{"edtNmEmpresa", "Empresa, descrição"},
                      NameCase{"medInscrEstad", "Inscrição Estadual"}, NameCase{"cbbSelReme", "Remetente"},
                      NameCase{"medClienteReme", "Inscrição, Cliente, Remetente"},
                      NameCase{"edtNmFornecedorToma", "Inscrição, descrição, Fornecedor, Tomador"},
                      NameCase{"medTodosDest", "Todos, Destinatário"},
                      NameCase{"medCdPaisIniPrestServ", "Pais, Início da Prestação de Serviço"},
                      NameCase{"medCdMunicipioFimPrestServ", "Município, Término da Prestação de Serviço"},
                      NameCase{"depEmissaoIni", "Inicial, Data de Emissão"},
                      NameCase{"depEmissaoFim", "Final, Data de Emissão"},
                      NameCase{"cbbIdOperacao", "Tipo de Operação"}, NameCase{"cbbReportNames", "Relatório"},
                      NameCase{"btnEmpresa", "Pesquisar, Empresa"},
                      NameCase{"btnEstadoFimPrestServ", "Pesquisar, Estado, Término da Prestação de Serviço"},
                      NameCase{"chbAceito", "Aceito"}, NameCase{"spbVisualizar", "Visualizar"}),
    [](const auto& info) { return std::string(info.param.object); });

struct MnemonicCase {
    const char* object;
    const char* shown;
    const char* caption;
};

class ScreenMnemonic : public ScreenAccessibility, public ::testing::WithParamInterface<MnemonicCase> {};

TEST_P(ScreenMnemonic, EachMenuButtonHasALetterOfItsOwnAndKeepsItsCaption)
{
    auto* button = form->Widget()->findChild<QToolButton*>(QString::fromUtf8(GetParam().object));
    ASSERT_NE(button, nullptr);
    // Qt takes the letter after "&" as the mnemonic, so "&Visualizar" answers to Alt+V.
    EXPECT_EQ(button->text().toStdString(), GetParam().shown);
    // The same name is looked up a second time as a toolkit component, whose Caption has to stay
    // free of the "&" that the Qt button carries.
    auto* control = dynamic_cast<TControl*>(form->FindComponent(GetParam().object));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->PropertyText("Caption")->ToUtf8(), GetParam().caption);
}

// The test looks at one button at a time; that no two share a letter follows from the four
// distinct ones listed here: V, I, N and F.
INSTANTIATE_TEST_SUITE_P(MenuPanel, ScreenMnemonic,
                         ::testing::Values(MnemonicCase{"spbVisualizar", "&Visualizar", "Visualizar"},
                                           MnemonicCase{"spbImprimir", "&Imprimir", "Imprimir"},
                                           MnemonicCase{"spbNovo", "&Novo", "Novo"},
                                           MnemonicCase{"spbFechar", "&Fechar", "Fechar"}),
                         [](const auto& info) { return std::string(info.param.object); });
}  // namespace

namespace {
class ScreenFocusMark : public ScreenAccessibility, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenFocusMark, FramesTheControlThatHasTheFocus)
{
    QWidget* window = form->Widget()->window();
    window->show();
    // A widget reports hasFocus() only while its window is the active one, so the window is shown
    // and activated before SetFocus().
    QApplication::setActiveWindow(window);
    auto* control = dynamic_cast<TWinControl*>(form->FindComponent(GetParam()));
    ASSERT_NE(control, nullptr);

    control->SetFocus();
    QCoreApplication::processEvents();

    QWidget* w = control->Widget();
    ASSERT_TRUE(w->hasFocus());
    // Searched from the control's parent, as the geometry comparison below needs both rectangles
    // in the same parent's coordinates.
    auto* frame = w->parentWidget()->findChild<QWidget*>(QStringLiteral("kwzFocusFrame"));
    ASSERT_NE(frame, nullptr) << "no focus mark";
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->geometry().contains(w->geometry()));

    // Moving on takes the mark along.
    auto* edit = dynamic_cast<TWinControl*>(form->FindComponent("medCdEmpresa"));
    // This field is not among the parameters, so the focus really leaves the control under test.
    edit->SetFocus();
    QCoreApplication::processEvents();
    // Either outcome passes: the mark is hidden, or it is visible but no longer surrounds the
    // first control.
    EXPECT_FALSE(frame && frame->isVisible() && frame->geometry().contains(w->geometry()));
}

// Without a name generator the tests are numbered in this order, so "/0" is chbAceito and "/3" is
// cbbReportNames.
INSTANTIATE_TEST_SUITE_P(Controls, ScreenFocusMark,
                         ::testing::Values("chbAceito", "rdgTodosTipoOper", "cbbSelReme", "cbbReportNames"));

// The mark is a ring in the highlight colour, put over whatever lies below it pixel for pixel
// as a ring drawn straight onto the window would be, at each size and in each colour it takes.
TEST_F(ScreenAccessibility, TheFocusMarkIsARingOverWhatLiesBelow)
{
    QWidget* window = form->Widget()->window();
    window->show();
    QApplication::setActiveWindow(window);
    auto* control = dynamic_cast<TWinControl*>(form->FindComponent("cbbSelReme"));
    ASSERT_NE(control, nullptr);
    control->SetFocus();
    QCoreApplication::processEvents();
    auto* frame = control->Widget()->parentWidget()->findChild<QWidget*>(QStringLiteral("kwzFocusFrame"));
    ASSERT_NE(frame, nullptr);

    // A new QImage holds undefined pixels, so the fill covers all of it. The shades vary across
    // the image, so a mark that painted over its inside would differ from the reference.
    const auto below = [](QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        QLinearGradient shades(0, 0, size.width(), size.height());
        shades.setColorAt(0, Qt::white);
        shades.setColorAt(0.5, QColor(0x80, 0x40, 0xc0));
        shades.setColorAt(1, Qt::black);
        p.fillRect(image.rect(), shades);
        return image;
    };
    // The reference drawing. A pen 2 wide reaches 1 pixel to either side of its path, so the
    // rectangle is inset by 1: at a width of 100 the stroke covers 0 to 2 and 98 to 100. Pen,
    // inset and corner radius must match what the frame paints.
    const auto looks = [&](QColor colour) {
        QImage image = below(frame->size());
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 2));
        p.drawRoundedRect(QRectF(frame->rect()).adjusted(1, 1, -1, -1), 2, 2);
        return image;
    };
    // The empty RenderFlags matter: the default ones also draw the window background, which would
    // cover the gradient.
    const auto shows = [&] {
        QImage image = below(frame->size());
        frame->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const QColor highlight = frame->palette().color(QPalette::Active, QPalette::Highlight);

    EXPECT_EQ(shows(), looks(highlight));
    // Each call starts from a new image, so a difference here could only come from state the frame
    // kept after its first painting.
    EXPECT_EQ(shows(), looks(highlight)) << "painted a second time";
    // Both lambdas read frame->size() when called, so the reference grows along with the frame.
    frame->resize(frame->size() + QSize(37, 5));
    EXPECT_EQ(shows(), looks(highlight)) << "at another size";
    QPalette red = frame->palette();
    // Changes the same Active group that the highlight was read from above.
    red.setColor(QPalette::Active, QPalette::Highlight, Qt::red);
    frame->setPalette(red);
    EXPECT_EQ(shows(), looks(Qt::red)) << "in another colour";
}
}  // namespace
