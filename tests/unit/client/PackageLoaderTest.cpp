/*
 * Runs the package loader on real modules and the client's main window on hand-made data. Tests
 * that load the probe module use a fixture that sets up the application, data module and MDI area
 * first and unloads the packages before these go; the refusals need only a bare loader. The window
 * tests build a MainWindow from a branch, a date and a database text, then find its labels and
 * entries by object name. Window placement is checked as a plain function over a table of screens.
 * The last tests need the running application object, because Qt's translations are installed on
 * it.
 */
#include "MainWindow.h"
#include "Translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include "PackageLoader.h"

#include "data/DataModule.h"
#include "toolkit/Forms.h"
#include "NamedRow.h"
#include "PackageHostTest.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QTemporaryDir>
#include "mask/MaskLineEdit.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <memory>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Both values reach Load as module paths: the first module loads and has a screen, the second is
// refused for want of its entry.
const QString kProbe = QStringLiteral(KWZ_PROBE_MODULE);
const QString kBroken = QStringLiteral(KWZ_BROKEN_MODULE);

TEST(PackageLoader, AMissingModuleIsRefusedWithTheLoadersReason)
{
    PackageLoader loader;
    QString error;

    EXPECT_EQ(loader.Load(QStringLiteral("/nonexistent/kwz36000.so"), &error), nullptr);

    // The message has to carry both the path asked for and the system's reason. The second check
    // matches English wording, so it relies on untranslated system messages.
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/kwz36000.so"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("No such file"))) << error.toStdString();
    EXPECT_TRUE(loader.Packages().empty());
}

TEST(PackageLoader, AModuleWithoutAnEntryIsRefusedNamingIt)
{
    PackageLoader loader;
    QString error;

    EXPECT_EQ(loader.Load(kBroken, &error), nullptr);

    // The message names the one entry the loader looked for. The second check keeps another entry
    // name from slipping into it and misleading whoever builds the module.
    EXPECT_TRUE(error.contains(QStringLiteral("IniProc"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Initialize"))) << error.toStdString();
    EXPECT_TRUE(loader.Packages().empty());
}

// The probe package needs what the client gives every package: the application and the
// data module its form file refers to.
class WithApplication : public PackageHostTest { };

// The lookup by code ignores case: the module reports KWZ99999 and is found by kwz99999. A code
// that no loaded package has gives nullptr, not an error.
TEST_F(WithApplication, TheProbeDescribesItself)
{
    QString error;
    const LoadedPackage* p = loader_.Load(kProbe, &error);

    ASSERT_NE(p, nullptr) << error.toStdString();
    EXPECT_STREQ(p->info->name, "Pkg_kwzprobe");
    EXPECT_EQ(p->ScreenCode(), "KWZ99999");
    EXPECT_EQ(p->MenuCaption(), QStringLiteral("Sonda do executor de cenários"));
    EXPECT_EQ(loader_.FindByCode(QStringLiteral("kwz99999")), p);
    EXPECT_EQ(loader_.FindByCode(QStringLiteral("KWZ36000")), nullptr);
}

// StringVariable returns nullptr both for a name the module lacks and for an exported symbol that
// is not a string object, so a caller never reads other memory as an AnsiString. An empty string
// is a different answer: a valid pointer to an empty value.
TEST_F(WithApplication, OnlyExportedStringObjectsReadAsStrings)
{
    QString error;
    const LoadedPackage* p = loader_.Load(kProbe, &error);
    ASSERT_NE(p, nullptr) << error.toStdString();

    const AnsiString* list = PackageLoader::StringVariable(*p, QStringLiteral("stLista"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(PackageLoader::StringVariable(*p, QStringLiteral("boCriado")), nullptr);
    EXPECT_EQ(PackageLoader::StringVariable(*p, QStringLiteral("frmSonda")), nullptr);
    EXPECT_EQ(PackageLoader::StringVariable(*p, QStringLiteral("IniProc")), nullptr);
    EXPECT_EQ(PackageLoader::StringVariable(*p, QStringLiteral("stNaoExiste")), nullptr);
}

// The second Open must reuse the screen the first one made, so the count stays at 1. The cursor
// check makes sure that Open leaves the default cursor behind.
TEST_F(WithApplication, OpeningTwiceKeepsOneScreenAndUnloadingFreesIt)
{
    QString error;
    const LoadedPackage* p = loader_.Load(kProbe, &error);
    ASSERT_NE(p, nullptr) << error.toStdString();

    PackageLoader::Open(*p);
    PackageLoader::Open(*p);
    ASSERT_EQ(PackageLoader::OpenScreens(*p).size(), 1u);
    EXPECT_EQ(PackageLoader::OpenScreens(*p).front()->ClassName(), "TfrmSonda");
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // After this call the loader holds no package, so p is not used again. The fixture's TearDown
    // calls UnloadAll once more, which therefore has to cope with an empty loader.
    loader_.UnloadAll(true);

    EXPECT_TRUE(loader_.Packages().empty());
    EXPECT_TRUE(Application->Forms().empty());
}

TEST_F(WithApplication, AScreenBeingClosedIsNotCounted)
{
    QString error;
    const LoadedPackage* p = loader_.Load(kProbe, &error);
    ASSERT_NE(p, nullptr) << error.toStdString();
    PackageLoader::Open(*p);

    // No event loop runs between this close and the check below, so OpenScreens has to leave out a
    // closing screen at once, without waiting for a deferred deletion.
    PackageLoader::OpenScreens(*p).front()->Close();

    EXPECT_TRUE(PackageLoader::OpenScreens(*p).empty());
}

TEST(MainWindow, ShowsItsMenusAndStatus)
{
    // The three values are the branch, the date and the database text. The window adds the word
    // Filial to the branch and writes the date day first, so 2026-12-18 reads 18/12/2026.
    MainWindow window({QStringLiteral("01"), QDate(2026, 12, 18), QStringLiteral("SQLite /tmp/demo.sqlite")});

    EXPECT_EQ(window.windowTitle(), "KWZ - Cliente");
    QStringList menus;
    for (QAction* a : window.menuBar()->actions())
        menus << a->text();
    // Order counts as well as wording, and each ampersand marks the letter that opens the menu
    // from the keyboard.
    EXPECT_EQ(menus,
              (QStringList{QStringLiteral("&Arquivo"), QStringLiteral("&Relatórios"), QStringLiteral("&Janela")}));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("kwzStatusBranch"))->text(), "Filial 01");
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("kwzStatusDate"))->text(), "18/12/2026");
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("kwzStatusDatabase"))->text(), "SQLite /tmp/demo.sqlite");
}

// The demo database's figures are nobody's: the title says so, and the database line keeps
// saying so when the data module tells a new position.
TEST(MainWindow, SaysWhenItReadsTheDemoDatabase)
{
    // The fourth value marks the database as the demo one; the other tests leave it out and get
    // the plain title and database line.
    MainWindow window({QStringLiteral("01"), QDate(2026, 12, 18), QStringLiteral("SQLite /tmp/demo.sqlite"), true});
    auto* database = window.findChild<QLabel*>(QStringLiteral("kwzStatusDatabase"));

    EXPECT_EQ(window.windowTitle(), "KWZ - Cliente - Base de demonstração");
    EXPECT_EQ(database->text(), "Base de demonstração: SQLite /tmp/demo.sqlite");
    // Only the bare text is passed in, so the window itself has to put the demo prefix back in
    // front of it.
    window.ShowDatabasePosition(QStringLiteral("SQLite /tmp/demo.sqlite (reaberta)"), {});
    EXPECT_EQ(database->text(), "Base de demonstração: SQLite /tmp/demo.sqlite (reaberta)");
}

TEST(MainWindow, GivesEachPackageAnEntryWithItsShortcut)
{
    static const char* const forms[] = {nullptr};
    // The captions hold the same letter in two encodings: bytes C3 B3 are UTF-8, while a lone F3
    // followed by a plain letter is not valid UTF-8 and has to be read as Windows-1252. Both must
    // come out as ó.
    static const PackageInfo first = {"Pkg_a", nullptr, forms, "KWZ36000", "Relat\xc3\xb3rio de CT-e"};
    static const PackageInfo second = {"Pkg_b", nullptr, forms, "KWZ37000", "Relat\xf3rio em 1252"};
    // Declared before the window, so they are destroyed after it and outlive any entry made from
    // them.
    LoadedPackage a, b;
    a.info = &first;
    b.info = &second;
    MainWindow window({QStringLiteral("01"), QDate(2026, 12, 18), QString()});

    window.AddPackage(a);
    window.AddPackage(b);

    // An entry's object name is kwzOpen followed by the screen code. Shortcuts follow the order of
    // the AddPackage calls: Alt+1 for the first, Alt+2 for the second.
    const auto* entryA = window.findChild<QAction*>(QStringLiteral("kwzOpenKWZ36000"));
    const auto* entryB = window.findChild<QAction*>(QStringLiteral("kwzOpenKWZ37000"));
    ASSERT_NE(entryA, nullptr);
    ASSERT_NE(entryB, nullptr);
    EXPECT_EQ(entryA->text(), QStringLiteral("Relatório de CT-e"));
    EXPECT_EQ(entryB->text(), QStringLiteral("Relatório em 1252"));
    EXPECT_EQ(entryA->shortcut(), QKeySequence(QStringLiteral("Alt+1")));
    EXPECT_EQ(entryB->shortcut(), QKeySequence(QStringLiteral("Alt+2")));
}

// A screen's usable area and the placement expected on it. Rows that leave out the frame get zero
// margins, so their window may touch the edges of the area.
struct PlacementCase : NamedRow {
    QRect available;
    QRect geometry;
    bool maximized;
    QMargins frame = {};
};

class MainWindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(MainWindowPlacement, FitsTheScreenItOpensOn)
{
    const StartPlacement place = PlaceAtStart(GetParam().available, GetParam().frame);
    EXPECT_EQ(place.geometry, GetParam().geometry);
    EXPECT_EQ(place.maximized, GetParam().maximized);
    // The geometry excludes the frame, so the margins are added back before checking that the
    // whole window, title bar included, lies inside the area.
    EXPECT_TRUE(GetParam().available.contains(place.geometry.marginsAdded(GetParam().frame)));
}

// The start size of 1024×768 is cut to what fits, then centred. On 1920×1040 that gives x = (1920
// - 1024) / 2 = 448 and y = (1040 - 768) / 2 = 136; on the second screen x = 1920 + (1366 - 1024)
// / 2 = 2091. With the 1, 22, 1, 1 frame the height is 768 - 22 - 1 = 745. Only the row with room
// to spare both ways is maximised, and it still carries the normal geometry.
INSTANTIATE_TEST_SUITE_P(
    Screens, MainWindowPlacement,
    ::testing::Values(PlacementCase{"FullHd", QRect(0, 0, 1920, 1040), QRect(448, 136, 1024, 768), true},
                      // 1920×1080 at scale 1.5: 1280×720 logical pixels, less a panel.
                      PlacementCase{"FullHdAtScale1_5", QRect(0, 0, 1280, 690), QRect(128, 0, 1024, 690), false},
                      PlacementCase{"Small", QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), false},
                      PlacementCase{"ExactlyTheStartSize", QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768), false},
                      PlacementCase{"SecondScreenOnTheRight", QRect(1920, 24, 1366, 744), QRect(2091, 24, 1024, 744),
                                    false},
                      // 1366×768 with a window manager's title bar: the frame's top at the
                      // screen's edge, not above it.
                      PlacementCase{"WxgaWithItsFrame", QRect(0, 0, 1366, 768), QRect(171, 22, 1024, 745), false,
                                    QMargins(1, 22, 1, 1)},
                      // Room for 1024×768 but not for its frame as well: not maximised, and
                      // the frame inside.
                      PlacementCase{"RoomForTheWindowButNotItsFrame", QRect(0, 0, 1030, 780),
                                    QRect(3, 24, 1024, 752), false, QMargins(3, 24, 3, 4)}),
    ::testing::PrintToStringParamName());

TEST(MainWindow, OpensInsideTheScreen)
{
    MainWindow window({QStringLiteral("01"), QDate(2026, 12, 18), QString()});

    window.ShowAtStart();

    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.geometry())) << "outside " << available.width() << "x" << available.height();
}

// By default QMdiArea maximises the next subwindow activated while the active one is maximised;
// the main window's area must not do so. The 300×200 size shows that the first screen keeps its
// own dimensions.
TEST(MainWindow, AMaximisedWindowDoesNotMaximiseTheOneActivatedAfterIt)
{
    MainWindow window({QStringLiteral("01"), QDate(2026, 12, 18), QString()});
    window.ShowAtStart();
    QMdiSubWindow* screen = window.MdiArea()->addSubWindow(new QWidget);
    screen->resize(300, 200);
    screen->show();
    QMdiSubWindow* preview = window.MdiArea()->addSubWindow(new QWidget);
    preview->show();
    preview->showMaximized();
    window.MdiArea()->setActiveSubWindow(preview);

    window.MdiArea()->setActiveSubWindow(screen);

    EXPECT_FALSE(screen->isMaximized());
    EXPECT_EQ(screen->size(), QSize(300, 200));
}

TEST(QtTranslations, StandardButtonsSpeakPortuguese)
{
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance())) << "qt6-translations-l10n is not installed";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);

    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
    // Looks the text up by its Qt context, which checks the file dialog's translation without
    // opening a dialog.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("&Nome do arquivo:"));
}

// The file dialog's type column and a mask field's context menu: Qt's own texts too, as a
// plain field's menu has them.
TEST(QtTranslations, FileKindsAndTheMaskFieldsMenuSpeakPortuguese)
{
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance())) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("Pasta"));

    MaskLineEdit masked;
    masked.setEditMask(QStringLiteral("!99/99/9999;1;_"));
    QLineEdit plain;
    // The caller owns both menus. They are declared after the fields, so they are deleted first.
    const std::unique_ptr<QMenu> maskMenu(masked.createEditMenu());
    const std::unique_ptr<QMenu> plainMenu(plain.createStandardContextMenu());
    QStringList maskTexts, plainTexts;
    // Separators have no text to compare and would upset the count, so both lists keep only the
    // real entries.
    for (QAction* a : maskMenu->actions())
        if (!a->isSeparator())
            maskTexts << a->text();
    for (QAction* a : plainMenu->actions())
        if (!a->isSeparator())
            plainTexts << a->text();
    // Undo and Redo, first in a plain field's menu, are left out of a masked one's.
    plainTexts = plainTexts.mid(2);
    EXPECT_EQ(maskTexts, plainTexts);
    // Two empty lists would compare equal, and first() below needs an entry. The check after it
    // proves the language, since both menus could agree in English too.
    ASSERT_FALSE(maskTexts.isEmpty());
    EXPECT_TRUE(maskTexts.first().startsWith(QStringLiteral("Recor&tar"))) << maskTexts.first().toStdString();
}

}  // namespace
