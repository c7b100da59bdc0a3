// The preview's row cache: bounded memory over a large result, each row counted once, and
// the query run again only for blocks that were given up.

#include "ReportTestDb.h"

#include <gtest/gtest.h>

namespace {
// N rows numbered from 1, with D = 2 * N as a column to total. N comes as a text, as every
// report parameter does.
const QString kSeries =
    QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < CAST(:P_N AS INTEGER)) "
                   "SELECT i AS N, i * 2 AS D FROM s ORDER BY i");

// Every test pages through a generated series in which the row at zero-based index i holds N = i +
// 1, so a wrong, repeated or skipped row shows up as a wrong number. Sessions are locals of the
// tests, so they are destroyed before the fixture's db.
class RowCacheTest : public ::testing::Test {
protected:
    // Needs rows >= 1: the recursive query emits 1 before it tests the limit, so 0 would still
    // give one row. The text conversion matches the CAST in kSeries.
    std::unique_ptr<ReportSession> Session(int rows)
    {
        ReportDefinition def =
            MakeDefinition({Column("N", ReportColumn::Kind::Number), Column("D", ReportColumn::Kind::Number, true)});
        return std::make_unique<ReportSession>(MakeRun(db.Module(), kSeries, {{"P_N", QString::number(rows)}}, def));
    }

    // Reads column 0 alone, which is N in kSeries.
    static std::vector<qlonglong> Numbers(const std::vector<ReportRow>& rows)
    {
        std::vector<qlonglong> out;
        for (const ReportRow& r : rows)
            out.push_back(r[0].toLongLong());
        return out;
    }

    // Both ends are included, so a page Rows(first, count) that is full matches Range(first + 1,
    // first + count).
    static std::vector<qlonglong> Range(qlonglong from, qlonglong to)
    {
        std::vector<qlonglong> out;
        for (qlonglong i = from; i <= to; ++i)
            out.push_back(i);
        return out;
    }

    ReportTestDatabase db{{}};
};

TEST_F(RowCacheTest, FirstAndLastPageOfAHundredThousandRowsHoldOnlyAFewBlocks)
{
    auto session = Session(100000);
    ReportRowCache& cache = session->Cache();

    EXPECT_EQ(Numbers(cache.Rows(0, 50)), Range(1, 50));
    // Asking for one page has read no further than that page.
    EXPECT_EQ(cache.HeldRows(), 50);

    cache.ReadToEnd();
    EXPECT_EQ(Numbers(cache.Rows(99950, 50)), Range(99951, 100000));

    ASSERT_TRUE(cache.RowCount().has_value());
    EXPECT_EQ(*cache.RowCount(), 100000);
    // The first block, and the last blocks passed on the way to the end: never the result.
    EXPECT_LE(cache.HeldRows(), static_cast<qint64>(cache.MaxBlocks()) * cache.BlockRows());
    // A fixed ceiling of 5000 rows, which still bites if the cache's own block limits are raised.
    EXPECT_LT(cache.HeldRows(), 100000 / 20);
    EXPECT_EQ(cache.Passes(), 1);
    EXPECT_EQ(cache.Totals().Rows(), 100000);
    // D sums to 2 * (1 + ... + 100000) = 100000 * 100001, a total too large for 32 bits.
    EXPECT_EQ(cache.Totals().Text(1).toStdString(), "10000100000");
}

TEST_F(RowCacheTest, PagingForwardReadsTheResultOnce)
{
    auto session = Session(2000);
    ReportRowCache& cache = session->Cache();
    for (int page = 0; page < 30; ++page)
        ASSERT_EQ(Numbers(cache.Rows(page * 45, 45)), Range(page * 45 + 1, page * 45 + 45)) << "page " << page;
    EXPECT_EQ(cache.Passes(), 1);
    // Thirty pages of 45 stop at row 1350 of 2000, so the end has not been met and the count is
    // still unknown.
    EXPECT_FALSE(cache.RowCount().has_value());
}

TEST_F(RowCacheTest, PagingBackFromTheEndFindsTheBlocksPassedWithoutRunningAgain)
{
    auto session = Session(100000);
    ReportRowCache& cache = session->Cache();
    cache.ReadToEnd();
    // Eleven pages, from index 99950 down to 99450: the last 550 rows must all still be held.
    for (qint64 first = 99950; first >= 99950 - 10 * 50; first -= 50)
        ASSERT_EQ(Numbers(cache.Rows(first, 50)), Range(first + 1, first + 50));
    EXPECT_EQ(cache.Passes(), 1);
}

TEST_F(RowCacheTest, ABlockGivenUpIsReadAgainByANewPassAndCountedOnce)
{
    auto session = Session(100000);
    ReportRowCache& cache = session->Cache();
    cache.ReadToEnd();
    ASSERT_EQ(cache.Passes(), 1);

    // The middle is far from both the first block and the last ones, so only running the query
    // again can supply it.
    EXPECT_EQ(Numbers(cache.Rows(50000, 3)), Range(50001, 50003));
    EXPECT_EQ(cache.Passes(), 2);
    // The second pass goes over rows already totalled; adding them again would raise both figures.
    EXPECT_EQ(cache.Totals().Rows(), 100000);
    EXPECT_EQ(cache.Totals().Text(1).toStdString(), "10000100000");
    EXPECT_LE(cache.HeldRows(), static_cast<qint64>(cache.MaxBlocks()) * cache.BlockRows());
}

TEST_F(RowCacheTest, RowsAcrossABlockBoundaryAndPastTheEnd)
{
    auto session = Session(120);
    ReportRowCache& cache = session->Cache();
    EXPECT_EQ(Numbers(cache.Rows(45, 10)), Range(46, 55));
    // Only 10 rows remain from index 110, so the page comes back short instead of failing.
    EXPECT_EQ(Numbers(cache.Rows(110, 50)), Range(111, 120));
    EXPECT_TRUE(cache.Rows(120, 5).empty());
    EXPECT_TRUE(cache.HasRow(119));
    EXPECT_FALSE(cache.HasRow(120));
    EXPECT_EQ(cache.RowCount(), std::optional<qint64>(120));
}

TEST_F(RowCacheTest, ACancelledReadLeavesTheCacheUsable)
{
    auto session = Session(20000);
    ReportRowCache& cache = session->Cache();
    // Returning false cancels: the first report of 5000 rows or more ends the read.
    cache.SetProgress([](qint64 rows) { return rows < 5000; });
    EXPECT_THROW(cache.ReadToEnd(), EReportCancelled);
    EXPECT_FALSE(cache.RowCount().has_value());

    // Without clearing the callback, the reads below would be cancelled again on passing 5000
    // rows.
    cache.SetProgress({});
    EXPECT_EQ(Numbers(cache.Rows(7000, 2)), Range(7001, 7002));
    cache.ReadToEnd();
    EXPECT_EQ(cache.RowCount(), std::optional<qint64>(20000));
    EXPECT_EQ(cache.Totals().Rows(), 20000);
}

TEST_F(RowCacheTest, AReleasedPassIsReplacedWhenPagingOn)
{
    auto session = Session(500);
    ReportRowCache& cache = session->Cache();
    EXPECT_EQ(Numbers(cache.Rows(0, 50)), Range(1, 50));
    cache.ReleasePass();
    EXPECT_EQ(Numbers(cache.Rows(0, 50)), Range(1, 50));
    // The held block outlives the released pass, so showing it again runs nothing.
    EXPECT_EQ(cache.Passes(), 1);
    EXPECT_EQ(Numbers(cache.Rows(50, 50)), Range(51, 100));
    EXPECT_EQ(cache.Passes(), 2);
    // The new pass has to go by the first 50 rows to reach the next page, yet the total is 100,
    // not 150.
    EXPECT_EQ(cache.Totals().Rows(), 100);
}

TEST_F(RowCacheTest, EmptyResultHasNoRows)
{
    // The series starts at 1 whatever N is: a result without rows needs a filter.
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT 1 AS N WHERE 1 = CAST(:P_N AS INTEGER)"), {{"P_N", "0"}});
    ReportSession empty(run);
    EXPECT_TRUE(empty.Cache().Rows(0, 50).empty());
    EXPECT_EQ(empty.Cache().RowCount(), std::optional<qint64>(0));
    // No definition was given, so the column and its heading come from the query, even with no
    // rows.
    EXPECT_EQ(empty.Columns().size(), 1u);
    EXPECT_EQ(empty.Columns()[0].heading.toStdString(), "N");
}

TEST_F(RowCacheTest, ADefinitionColumnMissingFromTheQueryIsNamed)
{
    ReportDefinition def = MakeDefinition({Column("N"), Column("NAOEXISTE")});
    try {
        // The constructor itself must throw: no row is asked for here.
        ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "3"}}, def));
        FAIL() << "the run opened";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().ToQString().contains(QStringLiteral("NAOEXISTE")));
    }
}

TEST_F(RowCacheTest, AnUnsetParameterIsBoundAsNull)
{
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT :P_A IS NULL AS A_NULO, :P_B AS B"), {{"P_B", "x"}});
    // An empty optional marks the parameter as unset, unlike an empty text.
    run.parameters.push_back({"P_A", std::nullopt});
    ReportPass pass(run);
    ReportRow row;
    ASSERT_TRUE(pass.Next(row));
    EXPECT_EQ(row[0].toInt(), 1);
    EXPECT_EQ(row[1].toString().toStdString(), "x");
}
}  // namespace
