// A lookup list's new lists on the engine under test, read off the window's thread: a search,
// an order by a column that no index serves, the whole list again once a search is typed
// away and the rows after an order's first page each leave the window's event loop turning
// while the engine reads 262,144 rows, the
// keys go on acting on the rows shown, and Escape or Enter close the list at once. And the
// reader's server sessions before, during and after a searched list: the list's own
// connection takes the report connection's place and goes once it is idle.

#include "EngineTestDb.h"
#include "EventLoopPause.h"
#include "NamedRow.h"
#include "OpenListDriver.h"

#include "data/BackgroundSearch.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "inhouse/LookupList.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/lists.sql");

// 8^6 = 262,144 rows that the engine makes as it goes, in no order of their own; the third
// column joins all six codes, so that no index serves its order and a search in it reads them
// all. Every value of it holds a "0".
const std::vector<AnsiString> kLarge = {
    "SELECT A.CDCLIENTE AS CDCLIENTE, B.CDCLIENTE AS NRINSJURCLIE,",
    "       A.CDCLIENTE || B.CDCLIENTE || C.CDCLIENTE || D.CDCLIENTE || E.CDCLIENTE || F.CDCLIENTE AS NMRAZSOCCLIE",
    "  FROM CLIENTE A, CLIENTE B, CLIENTE C, CLIENTE D, CLIENTE E, CLIENTE F"};
constexpr int kJoined = 2;  // the column of the joined codes
const char* const kJoinedName = "NMRAZSOCCLIE";

struct LargeList {
    explicit LargeList(TDtmDBGeral& module)
    {
        query->SetModule(&module);
        query->SetSQL(kLarge);
        for (const char* name : {"CDCLIENTE", "NRINSJURCLIE", kJoinedName}) {
            auto* f = new TADOIBStringField(query.get());
            f->FieldName = AnsiString::FromBytes(name);
            query->ChildDeclared(f);
        }
        source.DataSet = query.get();
        query->DataSource = &source;
        query->Open();
    }
    std::unique_ptr<TADOIBQuery> query = std::make_unique<TADOIBQuery>(nullptr);
    TDataSource source{nullptr};
};

using Screen = kwz::test::ListScreen;

std::optional<int> InList(LargeList& list, const char* title, const std::function<void(const Screen&)>& step)
{
    return kwz::test::InOpenList([&] { return ShowLookupList(&list.source, AnsiString::FromBytes(title)); }, step);
}

// Waits for the list asked for: nothing busy, and the query showing that view.
bool Shows(const Screen& screen, TADOIBQuery& query, const std::function<bool(const TListView&)>& view,
           int timeoutMs = 120000)
{
    return TurnEventLoopUntil([&] { return !screen.busy->isVisible() && view(query.ListView()); }, timeoutMs);
}

bool OrderedByJoined(const TListView& v)
{
    return v.orderColumn == kJoinedName;
}

class LookupViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = std::make_unique<TestDatabase>(MakeTestDatabase(QStringLiteral("engine_lookup_view"), {kFixture}));
        module_ = std::make_unique<TDtmDBGeral>(db_->reader);
        module_->Connect();
        // What a heading click cost the window when the order was read on its thread.
        LargeList here(*module_);
        QElapsedTimer clock;
        clock.start();
        here.query->SetListView({"", {}, kJoinedName, false});
        here.query->Open();
        here.query->MoveTo(199);
        sortHereMs_ = clock.elapsed();
        std::printf("the order by the joined codes read on the window's thread: %lld ms\n",
                    static_cast<long long>(sortHereMs_));
    }
    static void TearDownTestSuite()
    {
        module_.reset();
        db_.reset();
    }
    // A pause of a tenth of a second, or of half the work on a machine so busy that the work
    // itself is slow, is the scheduler's; work done on the window's thread stops it for
    // about the whole time.
    static qint64 LongestPauseAllowed(qint64 workMs) { return std::max<qint64>(100, workMs / 2); }

    static std::unique_ptr<TestDatabase> db_;
    static std::unique_ptr<TDtmDBGeral> module_;
    static qint64 sortHereMs_;
};

std::unique_ptr<TestDatabase> LookupViewTest::db_;
std::unique_ptr<TDtmDBGeral> LookupViewTest::module_;
qint64 LookupViewTest::sortHereMs_ = 0;

struct ViewAction : kwz::test::NamedRow {
    std::function<void(const Screen&, TADOIBQuery&)> prepare;  // waits for what it asks
    std::function<void(const Screen&)> act;
    std::function<bool(const TListView&)> asked;
    // The list to come holds every row shown, and Down moves through them meanwhile.
    bool keysActOnRowsShown;
    int rows;  // the rows of the first page of the list asked for
};

class LookupViewAction : public LookupViewTest, public ::testing::WithParamInterface<ViewAction> {};

TEST_P(LookupViewAction, LeavesTheWindowTurningWhileTheEngineReadsTheWholeResult)
{
    const ViewAction& a = GetParam();
    LargeList list(*module_);
    double pauseMs = -1;
    qint64 workMs = -1;
    bool shown = false;
    bool busyMeanwhile = false;
    int rowAfterDown = -1;
    int rowsShown = -1;
    InList(list, a.name, [&](const Screen& screen) {
        if (a.prepare)
            a.prepare(screen, *list.query);
        EventLoopPause pause;
        QApplication::processEvents();
        pause.Restart();
        QElapsedTimer clock;
        clock.start();
        a.act(screen);
        if (a.keysActOnRowsShown) {
            // No event has run since the request: its rows cannot have come yet.
            const int before = screen.Row();
            screen.Key(Qt::Key_Down);
            rowAfterDown = screen.Row() - before;
            busyMeanwhile = screen.busy->isVisible();
        }
        shown = Shows(screen, *list.query, a.asked) &&
                TurnEventLoopUntil([&] { return screen.grid->model()->rowCount() == a.rows; }, 120000);
        workMs = clock.elapsed();
        pauseMs = pause.LongestMs();
        rowsShown = screen.grid->model()->rowCount();
    });

    ASSERT_TRUE(shown);
    EXPECT_EQ(rowsShown, a.rows);
    EXPECT_LT(pauseMs, LongestPauseAllowed(workMs)) << "the event loop stood still for " << pauseMs << " ms";
    if (a.keysActOnRowsShown) {
        EXPECT_EQ(rowAfterDown, 1);
        EXPECT_TRUE(busyMeanwhile);
    }
    std::printf("%s on %s: %lld ms to the rows shown, the event loop's longest pause %.1f ms\n", a.name,
                EngineName(EngineUnderTest()), static_cast<long long>(workMs), pauseMs);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, LookupViewAction,
    ::testing::Values(
        ViewAction{{"search"},
                   [](const Screen& s, TADOIBQuery&) { s.ToColumn(kJoined); },
                   [](const Screen& s) { s.Type(QStringLiteral("ningu\u00e9m")); },
                   [](const TListView& v) { return v.searchColumn == kJoinedName; },
                   false,
                   0},
        ViewAction{{"sort"},
                   nullptr,
                   [](const Screen& s) { s.ClickHeading(kJoined); },
                   OrderedByJoined,
                   true,
                   200},
        ViewAction{{"clear"},
                   [](const Screen& s, TADOIBQuery& q) {
                       s.ClickHeading(kJoined);
                       ASSERT_TRUE(Shows(s, q, OrderedByJoined));
                       // Every row holds a "0": the search reads them all and keeps them all.
                       s.Type(QStringLiteral("0"));
                       ASSERT_TRUE(Shows(s, q, [](const TListView& v) { return !v.searchColumn.empty(); }));
                   },
                   [](const Screen& s) { s.Key(Qt::Key_Backspace); },
                   [](const TListView& v) { return v.searchColumn.empty() && OrderedByJoined(v); },
                   true,
                   200},
        // The rows after the first page, which the engine must sort whole again to reach.
        ViewAction{{"read_on"},
                   [](const Screen& s, TADOIBQuery& q) {
                       s.ClickHeading(kJoined);
                       ASSERT_TRUE(Shows(s, q, OrderedByJoined));
                       s.grid->setCurrentIndex(s.grid->model()->index(198, 0));
                   },
                   [](const Screen& s) { s.Key(Qt::Key_Down); },
                   OrderedByJoined,
                   false,
                   1200}),
    ::testing::PrintToStringParamName());

struct CloseCase : kwz::test::NamedRow {
    Qt::Key key;
    bool chooses;
};

class LookupViewClose : public LookupViewTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(LookupViewClose, AKeyThatClosesTheListDoesNotWaitForTheOrderBeingRead)
{
    const CloseCase& c = GetParam();
    LargeList list(*module_);
    ASSERT_TRUE(list.query->MoveTo(1));
    const QString second = list.query->FieldByName(kJoinedName)->AsString().ToQString();
    double pauseMs = -1;
    EventLoopPause pause;
    const std::optional<int> chosen = InList(list, c.name, [&](const Screen& screen) {
        QApplication::processEvents();
        pause.Restart();
        screen.ClickHeading(kJoined);
        screen.Key(Qt::Key_Down);
        screen.Key(c.key);
    });
    // The list is gone, and with it the reading it started.
    pauseMs = pause.LongestMs();

    EXPECT_LT(pauseMs, LongestPauseAllowed(sortHereMs_)) << "closing waited " << pauseMs << " ms";
    if (c.chooses) {
        // The row under the cursor, of the rows shown then.
        ASSERT_EQ(chosen, std::optional<int>(1));
        EXPECT_EQ(list.query->FieldByName(kJoinedName)->AsString().ToQString(), second);
    } else {
        EXPECT_EQ(chosen, std::nullopt);
    }
    EXPECT_FALSE(OrderedByJoined(list.query->ListView()));
}

INSTANTIATE_TEST_SUITE_P(Keys, LookupViewClose,
                         ::testing::Values(CloseCase{{"escape"}, Qt::Key_Escape, false},
                                           CloseCase{{"enter"}, Qt::Key_Return, true}),
                         ::testing::PrintToStringParamName());

TEST_F(LookupViewTest, RowsReadOnThatNoLongerFollowTheFirstPageAreRefusedOnce)
{
    // A customer whose code comes before every other: the joined codes it begins take the
    // head of the order, and the first page's last row is another row by the time the rows
    // after it are read.
    struct Customer {
        Customer()
        {
            inserted = RunAsOwner(*db_, QStringLiteral("INSERT INTO CLIENTE (CDCLIENTE, IDTPIJURCLIE) VALUES "
                                                       "('000000000000000000000', 'J')"),
                                  &error);
        }
        ~Customer()
        {
            if (inserted)
                RunAsOwner(*db_, QStringLiteral("DELETE FROM CLIENTE WHERE CDCLIENTE = '000000000000000000000'"));
        }
        bool inserted = false;
        QString error;
    };
    LargeList list(*module_);
    QStringList messages;
    int rowsAfter = -1;
    bool readsOn = true;
    InList(list, "Moved", [&](const Screen& screen) {
        screen.ClickHeading(kJoined);
        ASSERT_TRUE(Shows(screen, *list.query, OrderedByJoined));
        const Customer first;
        ASSERT_TRUE(first.inserted) << first.error.toStdString();
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->objectName() == QStringLiteral("kwzMessage")) {
                messages << box->text();
                box->accept();
            }
        });
        closer.start(5);
        screen.grid->setCurrentIndex(screen.grid->model()->index(198, 0));
        screen.Key(Qt::Key_Down);
        EXPECT_TRUE(TurnEventLoopUntil([&] { return !messages.isEmpty() && !screen.busy->isVisible(); }, 120000));
        // Asked again, the list reads nothing more.
        screen.Key(Qt::Key_Down);
        TurnEventLoopUntil([] { return false; }, 200);
        rowsAfter = screen.grid->model()->rowCount();
        readsOn = list.query->CanFetchMore();
    });

    EXPECT_EQ(messages, QStringList{QStringLiteral("As linhas da lista mudaram na base de dados; abra a lista de novo.")});
    EXPECT_EQ(rowsAfter, 200);
    EXPECT_FALSE(readsOn);
}

// The reader's server sessions on this database now, counted by the server (on PostgreSQL
// without the parallel workers of a statement, which show under the reader's name too).
int ReaderSessions(const TestDatabase& db)
{
    QString user = db.reader.user;
    user.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString sql =
        EngineUnderTest() == TestEngine::PostgreSql
            ? QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                             " AND usename = '%1' AND backend_type = 'client backend'")
                  .arg(user)
            : QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER = UPPER('%1')").arg(user);
    const QVariant n = ScalarAsOwner(db, sql);
    return n.isValid() ? n.toInt() : -1;
}

TEST_F(LookupViewTest, ASearchedListHoldsOneConnectionBesideTheMainOneAndOnlyWhileItReads)
{
    if (!IsServer(EngineUnderTest()))
        GTEST_SKIP() << "SQLite has no server sessions";
    // A session that ends shows on the server for a moment after. Within half the list's idle
    // time, its connection is still there.
    const int whileOpen = static_cast<int>(BackgroundSearch::kIdleClose.count()) / 2;
    const auto settlesAt = [](int sessions, int withinMs = 15000) {
        int last = -1;
        const bool settled =
            TurnEventLoopUntil([&] { return (last = ReaderSessions(*db_)) == sessions; }, withinMs);
        if (!settled)
            ADD_FAILURE() << "the reader holds " << last << " server sessions, not " << sessions;
        return settled;
    };
    // A report read before: the main connection and the report's.
    module_->ReportDatabase();
    ASSERT_TRUE(settlesAt(2));

    LargeList list(*module_);
    InList(list, "Sessions", [&, whileOpen](const Screen& screen) {
        screen.ToColumn(kJoined);
        screen.Type(QStringLiteral("05"));
        ASSERT_TRUE(Shows(screen, *list.query, [](const TListView& v) { return !v.searchColumn.empty(); }));
        // The list's own connection instead of the report's.
        EXPECT_TRUE(settlesAt(2, whileOpen));
        // Idle a while, the list's connection goes; the next search opens it again.
        EXPECT_TRUE(settlesAt(1));
        screen.Type(QStringLiteral("0"));
        ASSERT_TRUE(Shows(screen, *list.query,
                          [](const TListView& v) { return v.searchText == QStringLiteral("050"); }));
        EXPECT_GT(screen.grid->model()->rowCount(), 0);
        EXPECT_TRUE(settlesAt(2, whileOpen));
    });
    // The list closed, its connection with it.
    EXPECT_TRUE(settlesAt(1));

    // While a report reads, its connection stays beside the list's.
    module_->ReportDatabase();
    {
        const ReportConnectionHold reading;
        LargeList again(*module_);
        InList(again, "Sessions while a report reads", [&](const Screen& screen) {
            screen.ToColumn(kJoined);
            screen.Type(QStringLiteral("05"));
            ASSERT_TRUE(Shows(screen, *again.query, [](const TListView& v) { return !v.searchColumn.empty(); }));
            EXPECT_TRUE(settlesAt(3, whileOpen));
        });
    }
    EXPECT_TRUE(settlesAt(2));
}

}  // namespace
