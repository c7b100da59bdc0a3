// Reading a long result while other statements run, on the engine under test: a lookup
// list's rows come in order past any page boundary, and a report preview part-way through
// its result keeps reading while the screen checks a field. On PostgreSQL a connection
// serves one result at a time, which is why the report runner has a connection of its own.

#include "EngineTestDb.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "report/ReportEngine.h"
#include "report/ReportExportCsv.h"
#include "report/ReportPreview.h"
#include "toolkit/Exceptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kCustomers = 1000;

QString Code(int i)
{
    return QString::number(i).rightJustified(21, '0');
}

class ConcurrentRead : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir dir;
        const QString fixture = dir.filePath(QStringLiteral("customers.sql"));
        QFile f(fixture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        for (int i = 1; i <= kCustomers; ++i)
            f.write(QStringLiteral("INSERT INTO CLIENTE VALUES ('%1', 'F', '%2', 'Cliente %3', 'C%3');\n")
                        .arg(Code(i), QString::number(10000000000LL + i), QString::number(i))
                        .toUtf8());
        f.close();
        suite_ = std::make_unique<ConnectedTestDatabase>(QStringLiteral("engine_concurrent"), QStringList{fixture});
    }
    static void TearDownTestSuite() { suite_.reset(); }
    // Every customer's code in order: the report that the tests read part-way and to the end.
    static ReportRun CodesInOrder()
    {
        ReportRun run;
        run.module = &suite_->Module();
        run.sql = QStringLiteral("SELECT CDCLIENTE FROM CLIENTE ORDER BY CDCLIENTE");
        return run;
    }
    // Reads at most `most` rows of the pass, the last of them into `row`; the count read.
    static int Read(ReportPass& pass, ReportRow& row, int most = kCustomers + 1)
    {
        int read = 0;
        while (read < most && pass.Next(row))
            ++read;
        return read;
    }
    static inline std::unique_ptr<ConnectedTestDatabase> suite_;
};

TEST_F(ConcurrentRead, ALookupQueryReadsEveryRowInOrderAcrossPages)
{
    TADOIBQuery query(nullptr);
    query.SetModule(&suite_->Module());
    query.SetSQL({"SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE", " ORDER BY CDCLIENTE"});
    auto* code = new TADOIBStringField(&query);
    code->FieldName = "CDCLIENTE";
    query.ChildDeclared(code);
    query.Open();
    for (int row : {0, 199, 200, 201, 599, 600, 999}) {
        ASSERT_TRUE(query.MoveTo(row)) << row;
        EXPECT_EQ(code->AsString().ToQString(), Code(row + 1)) << row;
    }
    EXPECT_FALSE(query.MoveTo(kCustomers));
}

TEST_F(ConcurrentRead, APreviewKeepsReadingWhileTheScreenChecksAField)
{
    ReportPass pass(CodesInOrder());
    ReportRow row;
    ASSERT_EQ(Read(pass, row, 10), 10);

    TADOIBQuery check(nullptr);
    check.SetModule(&suite_->Module());
    check.SetSQL({"SELECT NMRAZSOCCLIE FROM CLIENTE WHERE CDCLIENTE = :P_CDCLIENTE"});
    auto* name = new TADOIBStringField(&check);
    name->FieldName = "NMRAZSOCCLIE";
    check.ChildDeclared(name);
    check.ParamByName("P_CDCLIENTE")->SetAsString(AnsiString::FromQString(Code(500)));
    check.Open();
    ASSERT_FALSE(check.IsEmpty());
    EXPECT_EQ(name->AsString().Bytes(), "Cliente 500");

    EXPECT_EQ(10 + Read(pass, row), kCustomers);
    EXPECT_EQ(row.empty() ? QString() : row[0].toString(), Code(kCustomers));
}

// A CSV export (or a PDF, a print) reads the report again while the preview's cache has a
// pass part-way through the result: the export reads every row, and the preview still
// gets the rows it does not hold afterwards.
TEST_F(ConcurrentRead, AnExportReadsTheWholeReportWhileThePreviewIsPartWayThroughIt)
{
    ReportSession session(CodesInOrder());
    ReportRowCache& cache = session.Cache();
    ASSERT_EQ(cache.Rows(0, 10).size(), 10u);  // the pass stays open behind these rows

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.csv"));
    EXPECT_EQ(SaveCsv(session, file), kCustomers);

    const std::vector<ReportRow> far = cache.Rows(kCustomers - 5, 10);
    ASSERT_EQ(far.size(), 5u);
    EXPECT_EQ(far.back()[0].toString(), Code(kCustomers));
}

// Two passes of the report at once (the preview's count beside an export): the later one reads
// every row. On PostgreSQL, where a connection streams one result at a time, the earlier one
// gives the connection up and says so when read again, rather than the driver dropping its
// rows; the other engines read both to the end.
TEST_F(ConcurrentRead, ALaterReportPassReadsEveryRowWhileAnEarlierOneIsPartWayThrough)
{
    ReportPass earlier(CodesInOrder());
    ReportRow row;
    ASSERT_EQ(Read(earlier, row, 10), 10);

    ReportPass later(CodesInOrder());
    EXPECT_EQ(Read(later, row), kCustomers);

    if (EngineUnderTest() == TestEngine::PostgreSql) {
        EXPECT_TRUE(earlier.Suspended());
        try {
            earlier.Next(row);
            ADD_FAILURE() << "a suspended pass read on";
        } catch (const EDatabaseError& e) {
            // The text as the user reads it, accents and all.
            EXPECT_STREQ(e.what(), "A leitura do relatório foi interrompida por outra leitura da mesma conexão.");
        }
    } else {
        EXPECT_FALSE(earlier.Suspended());
        EXPECT_EQ(10 + Read(earlier, row), kCustomers);
    }
}

// The preview reads a page at a time and an export to the end; on PostgreSQL the preview's
// pass reads through a cursor (planned for its first rows) and an export through a plain
// statement. Both give the same rows, values and order, with nulls and texts as Qt's driver
// gives them, and the cursor is gone from the server once its pass is.
TEST_F(ConcurrentRead, ThePreviewsPassAndAnExportsReadTheSameRowsInTheSameOrder)
{
    ReportRun run;
    run.module = &suite_->Module();
    run.sql = QStringLiteral("SELECT CDCLIENTE, NMRAZSOCCLIE, NRINSJURCLIE, CASE WHEN CDCLIENTE < :P_CODE THEN NULL "
                             "ELSE NMFANTCLIE END AS NMFANTCLIE FROM CLIENTE ORDER BY NRINSJURCLIE DESC");
    run.parameters.push_back({"P_CODE", Code(300)});
    const auto cursors = [] {
        QSqlQuery q(suite_->Module().ReportDatabase());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_cursors")) && q.next() ? q.value(0).toInt() : -1;
    };
    const bool postgresql = EngineUnderTest() == TestEngine::PostgreSql;
    std::vector<ReportRow> pages;
    std::vector<ReportRow> whole;
    {
        ReportPass pass(run, ReportPassShape::Pages);
        if (postgresql)
            EXPECT_EQ(cursors(), 1) << "the preview's pass reads through a cursor";
        ReportRow row;
        while (pass.Next(row))
            pages.push_back(row);
    }
    {
        ReportPass pass(run, ReportPassShape::Rows);
        ReportRow row;
        while (pass.Next(row))
            whole.push_back(row);
    }
    if (postgresql)
        EXPECT_EQ(cursors(), 0);
    ASSERT_EQ(pages.size(), static_cast<size_t>(kCustomers));
    ASSERT_EQ(whole.size(), pages.size());
    for (size_t r = 0; r < pages.size(); ++r) {
        ASSERT_EQ(pages[r].size(), whole[r].size());
        for (size_t c = 0; c < pages[r].size(); ++c) {
            EXPECT_EQ(pages[r][c].isNull(), whole[r][c].isNull()) << r << "," << c;
            EXPECT_EQ(pages[r][c].metaType(), whole[r][c].metaType()) << r << "," << c;
            EXPECT_EQ(pages[r][c].toString(), whole[r][c].toString()) << r << "," << c;
        }
    }
    EXPECT_EQ(pages.front()[0].toString(), Code(kCustomers));
    EXPECT_TRUE(pages.back()[3].isNull());
}

// A clerk's turn at the preview: the first page, the page count found beside it, then
// paging on to the last page. Every row comes once and in order, the count is there before
// the end is reached, and no read is interrupted by another on the report connection (on
// PostgreSQL a count reading the whole result beside the paging took the stream from it).
TEST_F(ConcurrentRead, APreviewCountsItsPagesWhileItPagesOnToTheEnd)
{
    ReportRun run = CodesInOrder();
    run.title = QStringLiteral("Clientes");
    auto preview = std::make_unique<ReportPreview>(std::make_unique<ReportSession>(run));
    ASSERT_TRUE(preview->Counting()) << "the first page alone does not know the count";
    const int pages = preview->Layout().PageCount(kCustomers);
    ASSERT_GT(pages, 3) << "the fixture must span several pages";

    std::vector<QString> seen;
    const auto take = [&] {
        for (const ReportRow& r : *preview->Content().rows)
            seen.push_back(r.at(0).toString());
    };
    take();
    std::optional<int> countedAtPage;
    for (int page = 1; page < pages; ++page) {
        preview->NextPage();
        ASSERT_EQ(preview->CurrentPage(), page);
        take();
        // The count run's turn, between two pages: the clerk stops paging after the second
        // page until the count has come (the count waits for a preview left alone).
        if (page == 1) {
            QElapsedTimer clock;
            clock.start();
            while (preview->Counting() && clock.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QApplication::processEvents();
        ASSERT_EQ(preview->StatusText().toStdString(), "") << "after page " << page + 1;
        if (!countedAtPage && !preview->Counting())
            countedAtPage = page;
    }
    ASSERT_TRUE(countedAtPage.has_value()) << "the count never ran";
    EXPECT_LT(*countedAtPage, pages - 1) << "the count came only with the end of the result";
    EXPECT_EQ(preview->PageCount(), pages);
    EXPECT_EQ(preview->Content().pageCount, pages);
    ASSERT_NE(preview->Content().footer, nullptr) << "the last page carries the footer";
    EXPECT_EQ(preview->Content().footer->Rows(), kCustomers);
    ASSERT_EQ(seen.size(), static_cast<size_t>(kCustomers));
    for (int i = 0; i < kCustomers; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)], Code(i + 1)) << "row " << i;
    preview->NextPage();
    EXPECT_EQ(preview->CurrentPage(), pages - 1);
}

}  // namespace
