// Reading a long result while other statements run, on the engine under test: a lookup
// list's rows come in order past any page boundary, and a report preview part-way through
// its result keeps reading while the screen checks a field. On PostgreSQL a connection
// serves one result at a time, which is why the report runner has a connection of its own.

#include "EngineTestDb.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "report/ReportEngine.h"
#include "report/ReportExport.h"
#include "toolkit/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        db_ = new TestDatabase(MakeTestDatabase(QStringLiteral("engine_concurrent"), {fixture}));
        module_ = new TDtmDBGeral(db_->reader);
        module_->Connect();
    }
    static void TearDownTestSuite()
    {
        delete module_;
        delete db_;
    }
    static inline TestDatabase* db_ = nullptr;
    static inline TDtmDBGeral* module_ = nullptr;
};

TEST_F(ConcurrentRead, ALookupQueryReadsEveryRowInOrderAcrossPages)
{
    TADOIBQuery query(nullptr);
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
    ReportRun run;
    run.sql = QStringLiteral("SELECT CDCLIENTE FROM CLIENTE ORDER BY CDCLIENTE");
    ReportPass pass(run);
    ReportRow row;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(pass.Next(row));

    TADOIBQuery check(nullptr);
    check.SetSQL({"SELECT NMRAZSOCCLIE FROM CLIENTE WHERE CDCLIENTE = :P_CDCLIENTE"});
    auto* name = new TADOIBStringField(&check);
    name->FieldName = "NMRAZSOCCLIE";
    check.ChildDeclared(name);
    check.ParamByName("P_CDCLIENTE")->SetAsString(AnsiString::FromQString(Code(500)));
    check.Open();
    ASSERT_FALSE(check.IsEmpty());
    EXPECT_EQ(name->AsString().Bytes(), "Cliente 500");

    int rows = 10;
    while (pass.Next(row))
        ++rows;
    EXPECT_EQ(rows, kCustomers);
    EXPECT_EQ(row.empty() ? QString() : row[0].toString(), Code(kCustomers));
}

// A CSV export (or a PDF, a print) reads the report again while the preview's cache has a
// pass part-way through the result: the export reads every row, and the preview still
// gets the rows it does not hold afterwards.
TEST_F(ConcurrentRead, AnExportReadsTheWholeReportWhileThePreviewIsPartWayThroughIt)
{
    ReportRun run;
    run.sql = QStringLiteral("SELECT CDCLIENTE FROM CLIENTE ORDER BY CDCLIENTE");
    ReportSession session(run);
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
    ReportRun run;
    run.sql = QStringLiteral("SELECT CDCLIENTE FROM CLIENTE ORDER BY CDCLIENTE");
    ReportPass earlier(run);
    ReportRow row;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(earlier.Next(row));

    ReportPass later(run);
    int rows = 0;
    while (later.Next(row))
        ++rows;
    EXPECT_EQ(rows, kCustomers);

    if (EngineUnderTest() == TestEngine::PostgreSql) {
        EXPECT_TRUE(earlier.Suspended());
        EXPECT_THROW(earlier.Next(row), EDatabaseError);
    } else {
        EXPECT_FALSE(earlier.Suspended());
        int more = 10;
        while (earlier.Next(row))
            ++more;
        EXPECT_EQ(more, kCustomers);
    }
}

}  // namespace
