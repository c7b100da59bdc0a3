// The preview window and the runner's default action: what opens, what it shows, how it
// pages, and the run without a definition that the scenario runner's test query makes.

#include "ReportTestDb.h"
#include "toolkit/Forms.h"
#include "report/ReportDesigner.h"
#include "report/ReportExportPdf.h"
#include "report/ReportPreview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The rows run from 1 to P_N without any table, so the total of V is 0.75 * n * (n + 1): 1000 rows
// give 750,750. The tests set P_N from a string, and the cast makes the loop's bound a number. The
// first row does not depend on P_N.
const QString kSeries =
    QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < CAST(:P_N AS INTEGER)) "
                   "SELECT i AS N, i * 1.5 AS V FROM s ORDER BY i");

ReportDefinition SeriesDefinition()
{
    // N is column 0 and V is column 1. V alone is totalled, which is why the tests read the total
    // at index 1.
    return MakeDefinition({Column("N", ReportColumn::Kind::Number), Column("V", ReportColumn::Kind::Money, true)},
                          QStringLiteral("Série de teste"));
}

std::vector<ReportPreview*> OpenPreviews()
{
    // Searches all widgets and not just the top-level ones, because a preview inside an MDI area
    // is a child of its subwindow. The list is a snapshot, so a caller may delete the previews
    // while walking it.
    std::vector<ReportPreview*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(w); p && w->objectName() == QStringLiteral("kwzReportPreview"))
            out.push_back(p);
    return out;
}

// The totals that the page shown carries: the rows the report counted and the total of V.
void ExpectTotals(ReportPreview* preview, int rows, const std::string& total)
{
    // The footer is null on a page without totals. The ASSERT leaves this helper but not the
    // calling test, which goes on with its next line.
    const ReportTotals* footer = preview->Content().footer;
    ASSERT_NE(footer, nullptr) << "the page shown carries no totals";
    EXPECT_EQ(footer->Rows(), rows);
    EXPECT_EQ(footer->Text(1).toStdString(), total);
}

// Each test gets its own database and opens its previews through RunPreview. The fixture keeps no
// pointer to them: OpenPreviews finds them again for the clean-up.
class PreviewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The previews go first, while db still exists: members are destroyed after TearDown, and
        // a preview may still have rows to read from the database.
        for (ReportPreview* p : OpenPreviews())
            delete p;
        QApplication::processEvents();
        // Application is shared by all tests. The area and the hook's captures are locals of the
        // test that has just ended, so neither may stay set for the next one.
        Application->SetMdiArea(nullptr);
        Application->MessageHook = nullptr;
    }

    // The runner as a screen owns it: the parameters come from its BeforeGetQueryParams.
    ReportPreview* RunPreview(const QString& sql, std::optional<ReportDefinition> definition,
                              std::map<std::string, std::string> values)
    {
        // The runner is a local and is gone when this method returns, while the tests go on using
        // the preview. The preview must therefore live without it.
        TReportDesignerDialog runner(nullptr);
        runner.Module = &db.Module();
        runner.ReportCode = "TST";
        runner.Definition = std::move(definition);
        // Values whose names are not parameters of the query are skipped, so a test may pass an
        // empty map or names that its SQL does not use.
        runner.BeforeGetQueryParams = [&](TParams* params, bool&) {
            for (const auto& [name, value] : values)
                if (ExistParam(params, name))
                    params->ParamByName(name)->SetAsVariant(AnsiString(value));
        };
        // Ran does not mean that a window opened: the test of a failing query comes through here
        // too and gets Ran with no preview.
        EXPECT_EQ(runner.Run(AnsiString::FromQString(sql), TReportDesignerDialog::Action::Preview),
                  TReportDesignerDialog::Outcome::Ran);
        const auto previews = OpenPreviews();
        // Null stands for no preview and also for more than one, so a test has to close its
        // preview before it opens another through this method.
        return previews.size() == 1 ? previews[0] : nullptr;
    }

    // No set-up statements are given: the queries of these tests make their own rows, apart from
    // the one that names a missing table on purpose.
    ReportTestDatabase db{{}};
};

TEST_F(PreviewTest, OpensAsATopLevelWindowTitledWithTheReport)
{
    // Ten rows fit on the first page, so the end of the result is known at once and the page count
    // needs no separate run.
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "10"}});
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isWindow());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle().toStdString(), "Série de teste");
    EXPECT_EQ(preview->CurrentPage(), 0);
    ASSERT_NE(preview->Content().rows, nullptr);
    EXPECT_EQ(preview->Content().rows->size(), 10u);
    // A result that ends on the first page carries its totals there.
    EXPECT_NE(preview->Content().footer, nullptr);
    EXPECT_EQ(preview->PageCount(), std::optional<int>(1));
}

TEST_F(PreviewTest, OpensInTheMdiAreaWhenThereIsOne)
{
    // The area is a local, so it and the subwindows still in it are destroyed before TearDown
    // looks for open previews.
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    Application->SetMdiArea(&area);
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "10"}});
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList()[0]->widget(), preview);
    EXPECT_EQ(area.subWindowList()[0]->windowTitle().toStdString(), "Série de teste");

    // Closing the preview must take its subwindow along, or an empty frame would stay in the area.
    preview->CloseWindow();
    QApplication::processEvents();
    // Objects released with deleteLater are not sure to go in a plain processEvents call made
    // outside an event loop, so their deferred deletes are sent explicitly before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(OpenPreviews().empty());
}

// The preview takes the whole MDI area, follows it when it grows, and opens maximised when the
// user left the last one maximised, until the user leaves one as a normal window again.
TEST_F(PreviewTest, FillsTheAreaAndOpensAsTheUserLeftTheLastOne)
{
    QMdiArea area;
    area.resize(1024, 700);
    area.show();
    Application->SetMdiArea(&area);
    // Gives the subwindow around the preview, since that is what carries the geometry and the
    // maximised state. It is null when no preview opened or when it has no MDI parent.
    const auto openOne = [&] {
        ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "10"}});
        return preview ? qobject_cast<QMdiSubWindow*>(preview->parentWidget()) : nullptr;
    };
    // Closes as the user would, through the subwindow, and finishes the deletion. Otherwise the
    // next RunPreview would find two previews and return null.
    const auto closeIt = [&](QMdiSubWindow* window) {
        window->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    QMdiSubWindow* first = openOne();
    ASSERT_NE(first, nullptr);
    // This relies on no earlier preview having been left maximised in the same process. The test
    // keeps to that itself by leaving its later windows normal.
    EXPECT_FALSE(first->isMaximized());
    EXPECT_EQ(first->geometry(), area.viewport()->rect());
    area.resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(first->geometry(), area.viewport()->rect()) << "the preview did not follow the area";
    first->showMaximized();
    closeIt(first);

    QMdiSubWindow* second = openOne();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isMaximized()) << "the user's habit was not kept";
    // The state at closing is what counts: the window opened maximised, is restored and then
    // closed, and the third one must open normal.
    second->showNormal();
    closeIt(second);

    QMdiSubWindow* third = openOne();
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(third->isMaximized());
    closeIt(third);
}

TEST_F(PreviewTest, AnEmptyResultSaysSoOnItsOnlyPage)
{
    // With P_N at 1 the condition reads 1 = 0, so the query is valid, has both columns and gives
    // no row.
    ReportPreview* preview = RunPreview(QStringLiteral("SELECT 1 AS N, 1.0 AS V WHERE CAST(:P_N AS INTEGER) = 0"),
                                        SeriesDefinition(), {{"P_N", "1"}});
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->Content().noRows);
    EXPECT_EQ(preview->PageCount(), std::optional<int>(1));
    // The empty report still has one page, index 0, and moving forward or to the end must stay on
    // it.
    preview->NextPage();
    preview->LastPage();
    EXPECT_EQ(preview->CurrentPage(), 0);
    // Painting the page must not touch a row that is not there.
    const QImage image = preview->grab().toImage();
    EXPECT_FALSE(image.isNull());
}

TEST_F(PreviewTest, PagesForwardBackAndToTheLastPageWithItsTotals)
{
    // A thousand rows do not fit on one page, and the count has not run yet, so the number of
    // pages is still unknown here.
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "1000"}});
    ASSERT_NE(preview, nullptr);
    const ReportLayout& layout = preview->Layout();
    EXPECT_FALSE(preview->PageCount().has_value());

    preview->NextPage();
    EXPECT_EQ(preview->CurrentPage(), 1);
    // FirstRowOfPage counts rows from 0 while N starts at 1. If page 1 began at row 40, its first
    // N would be 41.
    EXPECT_EQ(preview->Content().rows->front()[0].toLongLong(), layout.FirstRowOfPage(1) + 1);

    preview->LastPage();
    // The expected count comes from the layout and the known number of rows, so the test holds
    // whatever number of rows a page takes.
    const int pages = layout.PageCount(1000);
    EXPECT_EQ(preview->PageCount(), std::optional<int>(pages));
    EXPECT_EQ(preview->CurrentPage(), pages - 1);
    // 0.75 * 1000 * 1001 = 750,750, shown with the Brazilian separators. It covers the whole
    // report and not just the last page.
    ExpectTotals(preview, 1000, "750.750,00");
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("lblPageCount"))->text().trimmed().toStdString(),
              QStringLiteral("de %1").arg(pages).toStdString());

    // Going back from the last page must drop the footer, because the totals belong to the end of
    // the report.
    preview->PreviousPage();
    EXPECT_EQ(preview->CurrentPage(), pages - 2);
    EXPECT_EQ(preview->Content().footer, nullptr);

    // A page number past the end stops at the last page.
    preview->GoToPage(10000);
    EXPECT_EQ(preview->CurrentPage(), pages - 1);
    preview->FirstPage();
    EXPECT_EQ(preview->Content().rows->front()[0].toLongLong(), 1);
}

TEST_F(PreviewTest, TypingAPageNumberGoesThere)
{
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "1000"}});
    ASSERT_NE(preview, nullptr);
    auto* box = preview->findChild<QSpinBox*>(QStringLiteral("spnPage"));
    ASSERT_NE(box, nullptr);
    // The box counts pages from 1 as the user does, while CurrentPage counts from 0: typing 3
    // gives index 2.
    box->setValue(3);
    EXPECT_EQ(preview->CurrentPage(), 2);
    EXPECT_EQ(preview->Content().rows->front()[0].toLongLong(), preview->Layout().FirstRowOfPage(2) + 1);
}

TEST_F(PreviewTest, KeysPageAndEscapeCloses)
{
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "1000"}});
    ASSERT_NE(preview, nullptr);
    // Key events go by window activation and focus, so the test waits for the window to be active
    // before it gives the page the focus.
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    QWidget* page = preview->findChild<QWidget*>(QStringLiteral("kwzReportPage"));
    ASSERT_NE(page, nullptr);
    page->setFocus();

    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_EQ(preview->CurrentPage(), 1);
    // From page 1, down and then up returns to 1. If either key did nothing, the index would end
    // at 0 or 2.
    QTest::keyClick(page, Qt::Key_PageDown);
    QTest::keyClick(page, Qt::Key_PageUp);
    EXPECT_EQ(preview->CurrentPage(), 1);

    // The QPointer turns null when the preview is destroyed, so the check does not touch a deleted
    // object.
    QPointer<ReportPreview> alive(preview);
    QTest::keyClick(page, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(PreviewTest, WithoutADefinitionShowsTheQuerysOwnColumns)
{
    // The scenario runner's test query: one row of the parameters' values.
    ReportPreview* preview = RunPreview(QStringLiteral("SELECT CAST(:P_CDEMPRESA AS VARCHAR(255)) AS P_CDEMPRESA, "
                                                       "CAST(:P_IDSTATUSCTE AS VARCHAR(255)) AS P_IDSTATUSCTE"),
                                        std::nullopt, {{"P_CDEMPRESA", "01"}, {"P_IDSTATUSCTE", "_A_"}});
    ASSERT_NE(preview, nullptr);
    // Without a definition the columns are built from the result itself, and their headings are
    // the query's aliases.
    const auto& columns = preview->Session().Columns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].heading.toStdString(), "P_CDEMPRESA");
    EXPECT_EQ(columns[1].heading.toStdString(), "P_IDSTATUSCTE");
    ASSERT_EQ(preview->Content().rows->size(), 1u);
    EXPECT_EQ((*preview->Content().rows)[0][0].toString().toStdString(), "01");
    EXPECT_EQ((*preview->Content().rows)[0][1].toString().toStdString(), "_A_");
    // The title falls back to the runner's ReportCode, which RunPreview sets to TST, as there is
    // no definition to give one.
    EXPECT_EQ(preview->windowTitle().toStdString(), "Relatório TST");
    // The filters of the run as the header lists them.
    const auto& params = preview->Session().Run().parameters;
    // The run keeps both parameters with the values that the handler set, in the order in which
    // the query names them.
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].value, std::optional<QString>(QStringLiteral("01")));
}

TEST_F(PreviewTest, AQueryThatFailsShowsTheDatabasesMessageAndNoWindow)
{
    std::vector<std::string> messages;
    // The hook collects the messages, so the test can count them and read their text.
    Application->MessageHook = [&](const AnsiString& text) { messages.push_back(text.ToUtf8()); };
    ReportPreview* preview = RunPreview(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"), std::nullopt, {});
    EXPECT_EQ(preview, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // Looks for the table's name alone, since the rest of the text is the database's own wording.
    EXPECT_NE(messages[0].find("TABELA_QUE_NAO_EXISTE"), std::string::npos) << messages[0];
}

TEST_F(PreviewTest, ThePrintActionOpensThePrintDialogAndNoPreview)
{
    bool dialogSeen = false;
    // The timer is set before Run because the print dialog holds Run in its own event loop. The
    // callback fires inside that loop and rejects the dialog, or Run would not return.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QPrintDialog*>(w)) {
                // The name is noted before the rejection, and a print dialog with another name
                // would leave dialogSeen false.
                dialogSeen = dialog->objectName() == QStringLiteral("kwzReportPrintDialog");
                dialog->reject();
            }
    });
    TReportDesignerDialog runner(nullptr);
    runner.Module = &db.Module();
    runner.Definition = SeriesDefinition();
    runner.BeforeGetQueryParams = [](TParams* params, bool&) { params->ParamByName("P_N")->SetAsVariant("5"); };
    runner.Run(AnsiString::FromQString(kSeries), TReportDesignerDialog::Action::Print);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(OpenPreviews().empty());
}

// A handler stops the run by raising (the silent EAbort here) or by clearing the event's flag.
TEST_F(PreviewTest, AStoppedRunOpensNothing)
{
    // The second handler sets a valid P_N before it clears the flag, so the flag is the one thing
    // that can stop that run. The first leaves by exception and sets nothing.
    const TGetQueryParamsEvent stoppers[] = {
        [](TParams*, bool&) { throw EAbort(); },
        [](TParams* params, bool& flag) {
            params->ParamByName("P_N")->SetAsVariant("5");
            flag = false;
        },
    };
    for (const TGetQueryParamsEvent& stopper : stoppers) {
        TReportDesignerDialog runner(nullptr);
        runner.Module = &db.Module();
        runner.Definition = SeriesDefinition();
        std::vector<std::string> messages;
        Application->MessageHook = [&](const AnsiString& text) { messages.push_back(text.ToUtf8()); };
        runner.BeforeGetQueryParams = stopper;
        // Both ways must give the same outcome, with no window and no message: EAbort is a silent
        // stop and not an error to report.
        EXPECT_EQ(runner.Run(AnsiString::FromQString(kSeries), TReportDesignerDialog::Action::Preview),
                  TReportDesignerDialog::Outcome::Stopped);
        EXPECT_TRUE(OpenPreviews().empty());
        EXPECT_TRUE(messages.empty());
    }
}

bool WaitForCount(ReportPreview* preview)
{
    // The count is driven by the window's events, so waiting means processing them. After 20
    // seconds the loop gives up and the function returns false, which fails the caller's ASSERT.
    QElapsedTimer clock;
    clock.start();
    while (preview->Counting() && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return !preview->Counting();
}

TEST_F(PreviewTest, TheCountRunBesideTheFirstPageGivesThePageCountWithoutKeepingTheRows)
{
    // The clock starts before the preview opens, so the check below measures the whole turn,
    // including a slow opening.
    QElapsedTimer opened;
    opened.start();
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "5000"}});
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->PageCount().has_value()) << "the first page alone does not know the count";
    EXPECT_TRUE(preview->Counting());
    // The events right after the first page (its paint, the user's next key) come before the
    // count, which waits for the preview to be left alone: it would hold them back for a
    // second run of the whole statement. Only asked when this turn came well within the wait.
    QApplication::processEvents();
    if (opened.elapsed() < 200)
        EXPECT_TRUE(preview->Counting()) << "the count ran in the first page's own turn";

    ASSERT_TRUE(WaitForCount(preview));

    const int pages = preview->Layout().PageCount(5000);
    // Compares the optional with a plain number. An empty optional equals no number, so this also
    // proves that the count is known.
    EXPECT_EQ(preview->PageCount(), pages);
    EXPECT_EQ(preview->Content().pageCount, pages);
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("lblPageCount"))->text(),
              QStringLiteral(" de %1 ").arg(pages));
    // Fewer rows held than the report has shows that the count did not fill the cache with what it
    // read.
    EXPECT_LT(preview->Session().Cache().HeldRows(), 5000);
    // The totals of the whole report are on the last page, which here holds only them: going
    // there reads every row the count did not.
    preview->GoToPage(pages - 1);
    // 0.75 * 5000 * 5001 = 18,753,750.
    ExpectTotals(preview, 5000, "18.753.750,00");
}

TEST_F(PreviewTest, LastPageBeforeTheCountEndsStopsTheCountAndCountsOnce)
{
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "3000"}});
    ASSERT_NE(preview, nullptr);
    // LastPage comes while the count is still pending and reads to the end itself, so the count
    // has nothing left to find.
    preview->LastPage();
    ASSERT_TRUE(WaitForCount(preview));
    // The total is 0.75 * 3000 * 3001 = 6,752,250. Rows added twice would show as 6000 rows and
    // 13,504,500.
    ExpectTotals(preview, 3000, "6.752.250,00");
}

TEST_F(PreviewTest, ClosingThePreviewCancelsTheCountRun)
{
    // The result is large, so a count that went on after the closing would have plenty of work
    // left.
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "200000"}});
    ASSERT_NE(preview, nullptr);
    // The count waits for the window to be idle; it is closed first.
    ASSERT_TRUE(preview->Counting());
    QPointer<ReportPreview> alive(preview);
    preview->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Events are processed once more after the deletion: a count still scheduled would start now,
    // on a preview that no longer exists.
    QApplication::processEvents();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(PreviewTest, ZoomByKeysWheelAndFits)
{
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "10"}});
    ASSERT_NE(preview, nullptr);
    // A fixed size makes the fitted scale repeatable, so the last check can compare with it after
    // all the zooming.
    preview->resize(900, 700);
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    QWidget* page = preview->findChild<QWidget*>(QStringLiteral("kwzReportPage"));
    auto* scroll = preview->findChild<QScrollArea*>(QStringLiteral("scrReportPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(scroll, nullptr);
    page->setFocus();
    const double fit = preview->Scale();
    EXPECT_EQ(preview->Zoom(), ReportPreview::ZoomMode::FitPage);
    // maximumViewportSize is the room without scroll bars, so the limit stays the same whether or
    // not bars are visible.
    EXPECT_LE(page->height(), scroll->maximumViewportSize().height());

    QTest::keyClick(page, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(preview->Zoom(), ReportPreview::ZoomMode::Factor);
    const double larger = preview->Scale();
    EXPECT_GT(larger, fit);
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(preview->Scale(), larger);

    // One notch of the wheel upwards with Ctrl held: Qt gives the angle in eighths of a degree, so
    // 120 is 15 degrees. The event goes to the viewport, which receives the wheel in a scroll
    // area.
    QWheelEvent up(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    const double beforeWheel = preview->Scale();
    QApplication::sendEvent(scroll->viewport(), &up);
    EXPECT_GT(preview->Scale(), beforeWheel);
    EXPECT_GT(page->width(), scroll->maximumViewportSize().width()) << "a zoomed page scrolls";

    // The width must fit without a horizontal bar and yet use the room: less than 40 pixels may be
    // left over.
    preview->FitWidth();
    EXPECT_LE(page->width(), scroll->maximumViewportSize().width());
    EXPECT_GT(page->width(), scroll->maximumViewportSize().width() - 40);
    preview->FitPage();
    // The fit is worked out again from the window's size, so the zooming in between leaves no
    // trace in the scale.
    EXPECT_DOUBLE_EQ(preview->Scale(), fit);
}
// What the page's scroll area showed while a preview opened and was used: each scroll bar
// that came into sight, and each paint of the page.
class ScrollWatch : public QObject {
public:
    // The filter sits on the application because the preview's widgets do not exist yet when the
    // watch starts. A filter on them would come too late for the first layout.
    ScrollWatch() { qApp->installEventFilter(this); }
    ~ScrollWatch() override { qApp->removeEventFilter(this); }
    int barsShown(Qt::Orientation o) const { return o == Qt::Horizontal ? horizontal : vertical; }
    // The counts add up over the whole life of the watch, so a bar shown for a moment and hidden
    // again is still counted.
    int horizontal = 0, vertical = 0, pagePaints = 0;

protected:
    // Returns false on every path, so each event goes on to its widget and watching does not
    // change what is watched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (event->type() == QEvent::Paint && widget->objectName() == QLatin1String("kwzReportPage"))
            ++pagePaints;
        // A scroll bar is not a direct child of its scroll area, so the parents are walked up to
        // find the named one. Bars of other widgets are left out.
        if (auto* bar = qobject_cast<QScrollBar*>(widget); bar && event->type() == QEvent::Show)
            for (QWidget* w = bar; w; w = w->parentWidget())
                if (w->objectName() == QLatin1String("scrReportPage"))
                    ++(bar->orientation() == Qt::Horizontal ? horizontal : vertical);
        return false;
    }
};

// The scroll bars follow from the zoom: the whole page opens without one, not even for a moment
// while the window is first laid out (which moved the page and painted it twice), the page's
// width with the vertical one only, and a larger factor with both.
TEST_F(PreviewTest, TheScrollBarsFollowTheZoomFromTheFirstLayoutOn)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    Application->SetMdiArea(&area);
    // Created after the area is shown and before the preview opens, so it sees the preview's first
    // layout from the start.
    ScrollWatch watch;
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "10"}});
    ASSERT_NE(preview, nullptr);
    // Several rounds, because laying out a window can post further layout and paint events that a
    // single round might leave waiting.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(preview->Zoom(), ReportPreview::ZoomMode::FitPage);
    EXPECT_EQ(watch.horizontal, 0);
    EXPECT_EQ(watch.vertical, 0);
    EXPECT_EQ(watch.pagePaints, 1) << "the first page was painted more than once before the user saw it";

    // The page is landscape A4: at the area's width it is taller than the room.
    preview->FitWidth();
    QApplication::processEvents();
    auto* scroll = preview->findChild<QScrollArea*>(QStringLiteral("scrReportPage"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // This count goes back to the opening: the horizontal bar has not appeared even briefly while
    // the page was fitted to the width.
    EXPECT_EQ(watch.horizontal, 0);

    // At three times its size the page exceeds the room in both directions.
    preview->SetZoomFactor(3.0);
    QApplication::processEvents();
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());

    // Returning to the whole page must take both bars away again, not merely leave them without
    // range.
    preview->FitPage();
    QApplication::processEvents();
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
}

// Qt's URL handler is called by the slot's name, so this class needs Q_OBJECT and a real slot. As
// it is declared in a .cpp file, the generated moc file is included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

TEST_F(PreviewTest, AfterSavingTheStatusLineSaysWhereAndOpensTheFile)
{
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "10"}});
    ASSERT_NE(preview, nullptr);
    UrlCatcher catcher;
    // File links now go to the catcher, so the test can read the URL and no program opens on the
    // desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");

    // The file does not exist, as the status line needs just the path. The space in the name
    // checks that the link keeps it whole.
    preview->ShowSaved(QStringLiteral("/home/ana/Documentos/KWZ360 dez.pdf"));

    EXPECT_EQ(preview->StatusText().toStdString(), "Salvo em /home/ana/Documentos/KWZ360 dez.pdf — Abrir");
    auto* status = preview->findChild<QLabel*>(QStringLiteral("lblStatus"));
    ASSERT_NE(status, nullptr);
    const int at = status->text().indexOf(QStringLiteral("href=\""));
    ASSERT_GE(at, 0);
    // The marker href=" is 6 characters long, so the link starts at at + 6 and runs up to the next
    // quote.
    const QString link = status->text().mid(at + 6, status->text().indexOf('"', at + 6) - at - 6);
    // The label would hand over the link with its HTML entities resolved, so the raw attribute is
    // turned into plain text before the signal is sent.
    emit status->linkActivated(QTextDocumentFragment::fromHtml(link).toPlainText());
    // The handler is removed before the next ASSERT, which could leave the test while Qt still
    // pointed at the local catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toLocalFile(), QStringLiteral("/home/ana/Documentos/KWZ360 dez.pdf"));
    // Moving in the report clears it.
    preview->FirstPage();
    EXPECT_EQ(preview->StatusText(), QString());
}
// Answers the next save dialog from inside its event loop: the filter chosen, the file typed.
void AnswerSaveDialog(const QString& path, const QString& filter)
{
    // Must be called before the action is triggered: the save dialog blocks the caller in its own
    // event loop, and this timer keeps firing inside it.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, path, filter] {
        // Until the dialog is the active modal widget and visible, each tick returns and the next
        // one, 10 ms later, tries again.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before anything else, so no later tick answers the same dialog twice. The timer
        // has no parent and therefore frees itself.
        timer->stop();
        timer->deleteLater();
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        // The file name typed last, after what the dialog does on a new filter, as a user would.
        QTimer::singleShot(50, dialog, [dialog, path] {
            // fileNameEdit is the name field of Qt's own dialog. Where it is not found, selectFile
            // sets the path instead.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(path);
            else
                dialog->selectFile(path);
            // accept is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
    });
    timer->start(10);
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so the callers' check for %PDF- fails
    // just as for a wrong file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(PreviewTest, ThePdfSaveOffersPdfAForTheArchive)
{
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "10"}});
    ASSERT_NE(preview, nullptr);
    QTemporaryDir folder;
    auto* save = preview->findChild<QAction*>(QStringLiteral("actSavePdf"));
    ASSERT_NE(save, nullptr);
    // An empty filter keeps the dialog's default, the plain PDF. Each case writes its own file, so
    // the second cannot pass on the output of the first.
    const struct {
        const char* filter;
        const char* file;
        bool archive;
    } cases[] = {{"", "simples.pdf", false}, {kPdfArchiveFilter, "arquivo.pdf", true}};
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        AnswerSaveDialog(path, QString::fromUtf8(c.filter));
        save->trigger();
        const QByteArray pdf = Bytes(path);
        ASSERT_TRUE(pdf.startsWith("%PDF-")) << c.file << " " << preview->StatusText().toStdString();
        // The PDF/A mark is looked for as plain bytes in the file, and it must be absent from the
        // plain PDF as well as present in the archive one.
        EXPECT_EQ(pdf.contains("pdfaid:part=\"1\" pdfaid:conformance=\"B\""), c.archive) << c.file;
    }
}

// A stand-in for xdg-email that keeps its arguments, one a line, and ends with `exit`.
QString FakeMailProgram(const QTemporaryDir& folder, int exit)
{
    const QString script = folder.filePath(QStringLiteral("bin/xdg-email"));
    QDir().mkpath(folder.filePath(QStringLiteral("bin")));
    QFile f(script);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The arguments go to a temporary file that is renamed once complete, so a test waiting for
    // args to exist does not read half of it. The exit code comes after that.
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\nexit %2\n")
                .arg(folder.filePath(QStringLiteral("args")))
                .arg(exit)
                .toUtf8());
    f.close();
    // Without the execute permission the script could not be started as a program.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder.filePath(QStringLiteral("bin"));
}

TEST_F(PreviewTest, SendByMailSavesThePdfAndOpensTheMailProgramWithIt)
{
    ReportPreview* preview = RunPreview(kSeries, SeriesDefinition(), {{"P_N", "10"}});
    ASSERT_NE(preview, nullptr);
    auto* send = preview->findChild<QAction*>(QStringLiteral("actSendMail"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("Enviar por e-mail"));
    QStringList messages;
    Application->MessageHook = [&messages](const AnsiString& text) { messages << text.ToQString(); };
    const QByteArray path = qgetenv("PATH");

    // Exit code 0 stands for a mail program that opened, and 3 for a failure that must be reported
    // to the user.
    for (const int exit : {0, 3}) {
        QTemporaryDir folder;
        // The folder goes in front of the old PATH, so the fake is found before a real xdg-email
        // while the script can still find mv.
        qputenv("PATH", FakeMailProgram(folder, exit).toUtf8() + ':' + path);
        messages.clear();
        const QString pdf = folder.filePath(QStringLiteral("relatorio enviado.pdf"));
        AnswerSaveDialog(pdf, {});
        send->trigger();
        QElapsedTimer clock;
        clock.start();
        const QString argsFile = folder.filePath(QStringLiteral("args"));
        // The args file appears before the script ends, so for a failing exit the loop also waits
        // for the message. It gives up after 10 seconds.
        while ((!QFile::exists(argsFile) || (exit != 0 && messages.isEmpty())) && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(Bytes(pdf).startsWith("%PDF-"));
        const QStringList args = QString::fromUtf8(Bytes(argsFile)).split('\n');
        const qsizetype attach = args.indexOf(QStringLiteral("--attach"));
        ASSERT_GE(attach, 0) << args.join(' ').toStdString();
        // Each argument is on its own line, so a path with a space comes back as one entry. value
        // gives an empty string past the end, which fails the check without a crash.
        EXPECT_EQ(args.value(attach + 1), pdf);
        const qsizetype subject = args.indexOf(QStringLiteral("--subject"));
        ASSERT_GE(subject, 0);
        EXPECT_TRUE(args.value(subject + 1).startsWith(QStringLiteral("Relatório "))) << args.value(subject + 1).toStdString();
        // The file is saved whatever the mail program answers, so the status line must say so for
        // both exit codes.
        EXPECT_EQ(preview->StatusText().startsWith(QStringLiteral("Salvo em ") + pdf), true);
        if (exit == 0)
            EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
        else
            EXPECT_TRUE(messages.value(0).contains(QStringLiteral("nenhum programa de e-mail está configurado")))
                << messages.join(' ').toStdString();
    }

    // No xdg-email at all: the PDF is saved and the message says what to install.
    QTemporaryDir empty;
    // PATH is now just an empty folder, so the program cannot be found at all, unlike the case
    // above where it starts and fails.
    qputenv("PATH", empty.path().toUtf8());
    messages.clear();
    const QString pdf = empty.filePath(QStringLiteral("sem-programa.pdf"));
    AnswerSaveDialog(pdf, {});
    send->trigger();
    // Restored right after the trigger and before the ASSERT, so that a failure here does not
    // leave later tests without their programs.
    qputenv("PATH", path);
    EXPECT_TRUE(Bytes(pdf).startsWith("%PDF-"));
    // Checked without waiting for events: the message must have been given by the time trigger
    // returns.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("xdg-utils"))) << messages[0].toStdString();
}
}  // namespace

#include "ReportPreviewTest.moc"
