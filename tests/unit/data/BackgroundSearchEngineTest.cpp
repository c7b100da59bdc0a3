// A lookup list's search read off the window's thread on the engine under test: the page it
// reads opens the list, which reads on after it as if it had read the page itself; while a
// search that finds nothing reads the whole of a large result, the window's event loop keeps
// turning, and a newer search interrupts it through the engine instead of waiting behind it.

#include "EngineTestDb.h"

#include "data/BackgroundSearch.h"
#include "data/DataModule.h"
#include "data/Db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/lists.sql");

// 512 rows, in a fixed order; every code holds a "0".
const std::vector<AnsiString> kTriples = {
    "SELECT A.CDCLIENTE AS CDCLIENTE, B.CDCLIENTE AS NRINSJURCLIE, C.CDCLIENTE AS NMRAZSOCCLIE",
    "  FROM CLIENTE A, CLIENTE B, CLIENTE C", " ORDER BY A.CDCLIENTE, B.CDCLIENTE, C.CDCLIENTE"};
// 8^6 = 262,144 rows that the engine makes as it goes, none holding a letter; the searched
// column joins all six codes, so no engine can search one table before the join.
const std::vector<AnsiString> kLarge = {
    "SELECT A.CDCLIENTE AS CDCLIENTE, B.CDCLIENTE AS NRINSJURCLIE,",
    "       A.CDCLIENTE || B.CDCLIENTE || C.CDCLIENTE || D.CDCLIENTE || E.CDCLIENTE || F.CDCLIENTE AS NMRAZSOCCLIE",
    "  FROM CLIENTE A, CLIENTE B, CLIENTE C, CLIENTE D, CLIENTE E, CLIENTE F"};

class BackgroundSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = std::make_unique<TestDatabase>(MakeTestDatabase(QStringLiteral("engine_background"), {kFixture}));
        module_ = std::make_unique<TDtmDBGeral>(db_->reader);
        module_->Connect();
    }
    static void TearDownTestSuite()
    {
        module_.reset();
        db_.reset();
    }
    static std::unique_ptr<TADOIBQuery> Query(const std::vector<AnsiString>& sql)
    {
        auto q = std::make_unique<TADOIBQuery>(nullptr);
        q->SetModule(module_.get());
        q->SetSQL(sql);
        for (const char* name : {"CDCLIENTE", "NRINSJURCLIE", "NMRAZSOCCLIE"}) {
            auto* f = new TADOIBStringField(q.get());
            f->FieldName = AnsiString::FromBytes(name);
            q->ChildDeclared(f);
        }
        return q;
    }
    static std::vector<std::string> Rows(TADOIBQuery& q)
    {
        std::vector<std::string> out;
        for (bool more = !q.IsEmpty(); more; more = q.Next())
            out.push_back(q.FieldByName("CDCLIENTE")->AsString().ToUtf8() +
                          q.FieldByName("NRINSJURCLIE")->AsString().ToUtf8() +
                          q.FieldByName("NMRAZSOCCLIE")->AsString().ToUtf8());
        return out;
    }

    static std::unique_ptr<TestDatabase> db_;
    static std::unique_ptr<TDtmDBGeral> module_;
};

std::unique_ptr<TestDatabase> BackgroundSearchTest::db_;
std::unique_ptr<TDtmDBGeral> BackgroundSearchTest::module_;

// What a search delivered, and when.
struct Delivery {
    bool arrived = false;
    std::optional<TFirstPage> page;
    QString error;
    qint64 atMs = -1;
};

void StartInto(BackgroundSearch& search, TADOIBQuery& q, const TListView& view, QObject* context, Delivery& out,
               const QElapsedTimer& clock)
{
    search.Start(
        q.Module()->Database(), q.FirstPageStatement(view), context,
        [&out, &clock](TFirstPage page) {
            out.arrived = true;
            out.page = std::move(page);
            out.atMs = clock.elapsed();
        },
        [&out, &clock](const QString& error) {
            out.arrived = true;
            out.error = error;
            out.atMs = clock.elapsed();
        });
}

// Turns the event loop until `done` holds or the time is up; the longest pause between two
// turns of a 5 ms timer in *longestGapMs.
bool TurnUntil(const std::function<bool()>& done, int timeoutMs, qint64* longestGapMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    *longestGapMs = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        *longestGapMs = std::max(*longestGapMs, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

TEST_F(BackgroundSearchTest, APageReadElsewhereOpensTheListWhichReadsOnAfterIt)
{
    // Every row holds a "0": the searched list is the whole list, read here without a search.
    const TListView view{"NMRAZSOCCLIE", QStringLiteral("0"), "", false};
    auto whole = Query(kTriples);
    whole->Open();
    const std::vector<std::string> expected = Rows(*whole);
    ASSERT_EQ(expected.size(), 512u);
    auto here = Query(kTriples);
    here->SetListView(view);
    here->Open();
    EXPECT_EQ(Rows(*here), expected);

    QObject context;
    BackgroundSearch search;
    QElapsedTimer clock;
    clock.start();
    Delivery delivery;
    auto q = Query(kTriples);
    StartInto(search, *q, view, &context, delivery, clock);
    qint64 gap = 0;
    ASSERT_TRUE(TurnUntil([&] { return delivery.arrived; }, 30000, &gap));
    ASSERT_TRUE(delivery.page) << delivery.error.toStdString();
    EXPECT_EQ(delivery.page->rows.size(), 200u);
    EXPECT_FALSE(delivery.page->complete);
    q->OpenOnFirstPage(view, std::move(*delivery.page));
    EXPECT_EQ(q->ListView(), view);
    EXPECT_EQ(Rows(*q), expected);
}

// The rows of a list read on after its first page, handed over a few at a time: each chunk
// begins again with the last row of the one before, and the list takes them all as its own.
TEST_F(BackgroundSearchTest, AStreamHandsTheRestOnInChunksThatTheListTakesAsItsRows)
{
    const TListView view{"NMRAZSOCCLIE", QStringLiteral("0"), "", false};
    auto whole = Query(kTriples);
    whole->Open();
    const std::vector<std::string> expected = Rows(*whole);
    ASSERT_EQ(expected.size(), 512u);

    QObject context;
    BackgroundSearch search;
    QElapsedTimer clock;
    clock.start();
    Delivery first;
    auto q = Query(kTriples);
    StartInto(search, *q, view, &context, first, clock);
    qint64 gap = 0;
    ASSERT_TRUE(TurnUntil([&] { return first.arrived; }, 30000, &gap));
    ASSERT_TRUE(first.page) << first.error.toStdString();
    q->OpenOnFirstPage(view, std::move(*first.page));
    ASSERT_TRUE(q->ReadsOnByStatement());

    std::vector<std::vector<QVariant>> lastRows;  // each chunk's last row
    int chunks = 0;
    bool refused = false;
    bool beginsWithLastRow = true;
    bool done = false;
    QString error;
    const auto take = [&](TFirstPage chunk) {
        if (!lastRows.empty() && (chunk.rows.empty() || chunk.rows.front() != lastRows.back()))
            beginsWithLastRow = false;
        if (!chunk.rows.empty())
            lastRows.push_back(chunk.rows.back());
        try {
            refused = refused || !q->AppendPage(view, q->FetchedRows(), std::move(chunk));
        } catch (const std::exception&) {
            refused = true;  // the chunk did not follow the rows held
        }
    };
    search.StartStream(
        q->Module()->Database(), q->NextPageStatement(1000000), 50, &context,
        [&](TFirstPage chunk) {
            ++chunks;
            take(std::move(chunk));
        },
        [&](TFirstPage rest) {
            take(std::move(rest));
            done = true;
        },
        [&](const QString& message) {
            error = message;
            done = true;
        });
    ASSERT_TRUE(TurnUntil([&] { return done; }, 30000, &gap));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_GE(chunks, 2);
    EXPECT_TRUE(beginsWithLastRow);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(q->CanFetchMore());
    EXPECT_EQ(q->FetchedRows(), 512);
    EXPECT_EQ(Rows(*q), expected);
}

TEST_F(BackgroundSearchTest, AStreamCancelledHandsNothingMoreOn)
{
    auto q = Query(kLarge);
    q->Open();
    ASSERT_TRUE(q->MoveTo(0));
    QObject context;
    BackgroundSearch search;
    int chunks = 0;
    bool ended = false;
    const TPageStatement rest = q->NextPageStatement(1000000);
    search.StartStream(
        q->Module()->Database(), rest, 100, &context,
        [&](TFirstPage) {
            if (++chunks == 1)
                search.Cancel();
        },
        [&](TFirstPage) { ended = true; }, [&](const QString&) { ended = true; });
    qint64 gap = 0;
    ASSERT_TRUE(TurnUntil([&] { return chunks > 0; }, 30000, &gap));
    EXPECT_FALSE(search.Pending());
    TurnUntil([] { return false; }, 300, &gap);
    EXPECT_EQ(chunks, 1);
    EXPECT_FALSE(ended);
}

TEST_F(BackgroundSearchTest, ASearchThatFindsNothingLeavesTheLoopTurningAndANewerOneInterruptsIt)
{
    QObject context;
    BackgroundSearch search;
    auto large = Query(kLarge);
    auto small = Query(kTriples);
    const TListView nothing{"NMRAZSOCCLIE", QStringLiteral("ninguém"), "", false};
    const TListView some{"NMRAZSOCCLIE", QStringLiteral("05"), "", false};
    QElapsedTimer clock;

    // Alone, the search that finds nothing reads the whole result; the loop turns meanwhile.
    clock.start();
    Delivery alone;
    StartInto(search, *large, nothing, &context, alone, clock);
    EXPECT_TRUE(search.Pending());
    qint64 gap = 0;
    ASSERT_TRUE(TurnUntil([&] { return alone.arrived; }, 60000, &gap));
    ASSERT_TRUE(alone.page) << alone.error.toStdString();
    EXPECT_TRUE(alone.page->rows.empty());
    EXPECT_TRUE(alone.page->complete);
    EXPECT_FALSE(search.Pending());
    const qint64 fullMs = alone.atMs;
    // A search run on the loop's own thread would stop it for about the search's whole time;
    // a pause of a fifth of a second, or of half the search on a machine so busy that the
    // search itself is slow, is the scheduler's, not ours.
    const qint64 longestPauseMs = std::max<qint64>(200, fullMs / 2);
    EXPECT_LT(gap, longestPauseMs) << "the event loop stood still for " << gap << " ms";
    std::printf("a search that finds nothing in 262,144 rows: %lld ms, the event loop's longest pause %lld ms\n",
                static_cast<long long>(fullMs), static_cast<long long>(gap));

    // Again, and a newer search a moment later: the first is stopped, never delivered, and
    // the newer one comes back long before the first would have ended.
    clock.restart();
    Delivery first;
    Delivery second;
    StartInto(search, *large, nothing, &context, first, clock);
    QTimer::singleShot(20, [&] { StartInto(search, *small, some, &context, second, clock); });
    ASSERT_TRUE(TurnUntil([&] { return second.arrived; }, 60000, &gap));
    ASSERT_TRUE(second.page) << second.error.toStdString();
    EXPECT_EQ(second.page->rows.size(), 64u);
    EXPECT_LT(gap, longestPauseMs) << "the event loop stood still for " << gap << " ms";
    EXPECT_LT(second.atMs, 20 + fullMs / 2) << "the newer search waited for the one it replaced ("
                                              << second.atMs << " ms against " << fullMs << " ms alone)";
    // Whatever the first's thread still hands back is dropped.
    TurnUntil([] { return false; }, 100, &gap);
    EXPECT_FALSE(first.arrived);

    // Cancelled: nothing is delivered, and the search after it works.
    Delivery cancelled;
    StartInto(search, *large, nothing, &context, cancelled, clock);
    search.Cancel();
    EXPECT_FALSE(search.Pending());
    Delivery after;
    StartInto(search, *small, some, &context, after, clock);
    ASSERT_TRUE(TurnUntil([&] { return after.arrived; }, 60000, &gap));
    EXPECT_TRUE(after.page) << after.error.toStdString();
    EXPECT_FALSE(cancelled.arrived);
}

}  // namespace
