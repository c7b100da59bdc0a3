// How long a lookup list over a register of a million customers holds the window's thread, on
// the engine under test: End read to the last row, a list opened again on a view that a search
// left (a remembered order, the field's code near the end) and a list cancelled back to the
// view it opened on. The window may stand still no longer than a clerk notices between two
// frames; the engine's own reading goes on meanwhile, in slices or on another thread.
//
// The register is the ten suppliers of the fixture joined six times, inserted as the owner:
// codes 000000 to 999999 (their primary key serves their order), and a name that spells the
// code backwards, which no index serves.

#include "EngineTestDb.h"
#include "EventLoopPause.h"
#include "NamedRow.h"
#include "OpenListDriver.h"

#include "data/DataModule.h"
#include "data/Db.h"
#include "inhouse/LookupList.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int kRows = 1000000;

// The longest the window's thread may be held. Under the sanitizers every call costs several
// times what it does in the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kHoldLimitMs = 200;
#else
constexpr double kHoldLimitMs = 50;
#endif

// Long enough for the slowest engine to read the register to its end under the sanitizers.
constexpr int kSettleMs = 300000;

// The six codes joined, the first table's first (or last).
QString Joined(bool backwards)
{
    QStringList parts;
    const QString tables = QStringLiteral("ABCDEF");
    for (int i = 0; i < tables.size(); ++i)
        parts << QStringLiteral("%1.CDFORNECED").arg(tables[backwards ? tables.size() - 1 - i : i]);
    return parts.join(QStringLiteral(" || "));
}

struct Customers {
    explicit Customers(TDtmDBGeral& module)
    {
        query->SetModule(&module);
        query->SetSQL({"SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE ORDER BY CDCLIENTE"});
        for (const char* name : {"CDCLIENTE", "NMRAZSOCCLIE"}) {
            auto* f = new TADOIBStringField(query.get());
            f->FieldName = AnsiString::FromBytes(name);
            query->ChildDeclared(f);
        }
        source.DataSet = query.get();
        query->DataSource = &source;
    }
    AnsiString Code() const { return query->FieldByName("CDCLIENTE")->AsString(); }
    std::unique_ptr<TADOIBQuery> query = std::make_unique<TADOIBQuery>(nullptr);
    TDataSource source{nullptr};
};

using Screen = kwz::test::ListScreen;

std::optional<int> InList(Customers& list, const AnsiString& start, const std::function<void(const Screen&)>& step)
{
    return kwz::test::InOpenList([&] { return ShowLookupList(&list.source, "Clientes", start); }, step);
}

// The list read to its end, with nothing under way.
bool Settled(const Screen& screen, TADOIBQuery& query, const std::function<bool()>& more = {})
{
    return TurnEventLoopUntil(
        [&] { return !screen.busy->isVisible() && query.ListView().searchColumn.empty() && (!more || more()); },
        kSettleMs);
}

class LookupHoldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = std::make_unique<TestDatabase>(
            MakeTestDatabase(QStringLiteral("engine_lookup_hold"),
                             {QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/inhouse/fixtures/digits.sql")}));
        QString error;
        const bool made =
            RunAsOwner(*db_,
                       QStringLiteral("INSERT INTO CLIENTE (CDCLIENTE, IDTPIJURCLIE, NMRAZSOCCLIE) SELECT %1, 'J', "
                                      "'Cliente ' || %2 FROM FORNECEDOR A, FORNECEDOR B, FORNECEDOR C, FORNECEDOR D, "
                                      "FORNECEDOR E, FORNECEDOR F")
                           .arg(Joined(false), Joined(true)),
                       &error);
        if (!made)
            throw std::runtime_error("the register of a million customers: " + error.toStdString());
        module_ = std::make_unique<TDtmDBGeral>(db_->reader);
        module_->Connect();
    }
    static void TearDownTestSuite()
    {
        module_.reset();
        db_.reset();
    }

    static void Report(const char* what, double heldMs, qint64 totalMs)
    {
        std::printf("%s on %s: the window's thread held at most %.1f ms, %lld ms in all\n", what,
                    EngineName(EngineUnderTest()), heldMs, static_cast<long long>(totalMs));
    }

    static std::unique_ptr<TestDatabase> db_;
    static std::unique_ptr<TDtmDBGeral> module_;
};

std::unique_ptr<TestDatabase> LookupHoldTest::db_;
std::unique_ptr<TDtmDBGeral> LookupHoldTest::module_;

// End, and the keys a clerk presses behind it.
struct EndCase : kwz::test::NamedRow {
    std::vector<Qt::Key> after;  // pressed at once after End
    std::optional<int> chosen;   // what the list returns
    bool waitsForTheEnd;         // the list reads to its end first
    // Ordered by the name first, with a heading click: its first page read off the window's
    // thread, the rows after it from the statement run again, which sorts the register again.
    bool orderedByName = false;
};

class LookupHoldEnd : public LookupHoldTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LookupHoldEnd, ReadsToTheLastRowWithoutHoldingTheWindow)
{
    const EndCase& c = GetParam();
    Customers list(*module_);
    list.query->Open();
    double heldMs = -1;
    qint64 totalMs = -1;
    int row = -1;
    QString code;
    bool settled = false;
    EventLoopPause pause;
    QElapsedTimer clock;
    const std::optional<int> chosen = InList(list, {}, [&](const Screen& screen) {
        if (c.orderedByName) {
            emit screen.grid->horizontalHeader()->sectionClicked(1);
            ASSERT_TRUE(TurnEventLoopUntil(
                [&] { return !screen.busy->isVisible() && !list.query->ListView().orderColumn.empty(); }, kSettleMs));
        }
        QApplication::processEvents();
        pause.Restart();
        clock.start();
        screen.Key(Qt::Key_End);
        for (Qt::Key key : c.after)
            screen.Key(key);
        if (!c.waitsForTheEnd)
            return;
        settled = Settled(screen, *list.query,
                          [&] { return c.chosen ? !screen.dialog->isVisible() : screen.Row() == kRows - 1; });
        heldMs = pause.LongestMs();
        totalMs = clock.elapsed();
        if (screen.dialog->isVisible()) {
            row = screen.Row();
            code = screen.CurrentCode();
        }
    });
    if (!c.waitsForTheEnd) {
        heldMs = pause.LongestMs();
        totalMs = clock.elapsed();
    }

    EXPECT_LT(heldMs, kHoldLimitMs) << "the window's thread was held " << heldMs << " ms";
    EXPECT_EQ(chosen, c.chosen);
    if (c.waitsForTheEnd) {
        EXPECT_TRUE(settled);
        if (!c.chosen) {
            EXPECT_EQ(row, kRows - 1);
            EXPECT_EQ(code, QStringLiteral("999999"));
        }
    }
    if (c.chosen)
        EXPECT_EQ(list.Code(), AnsiString("999999"));
    Report(c.name, heldMs, totalMs);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LookupHoldEnd,
    ::testing::Values(EndCase{{"end"}, {}, std::nullopt, true},
                      // Enter right behind End chooses the last row, once it is there.
                      EndCase{{"end_then_enter"}, {Qt::Key_Return}, kRows - 1, true},
                      // Escape closes the list at once, as it does while a search is read.
                      EndCase{{"end_then_escape"}, {Qt::Key_Escape}, std::nullopt, false},
                      EndCase{{"end_ordered_by_name"}, {}, std::nullopt, true, true},
                      EndCase{{"end_then_enter_ordered_by_name"}, {Qt::Key_Return}, kRows - 1, true, true},
                      EndCase{{"end_then_escape_ordered_by_name"}, {Qt::Key_Escape}, std::nullopt, false, true}),
    ::testing::PrintToStringParamName());

// A list opened on the view a search left: the search goes, the rest of the view stays.
struct OpeningCase : kwz::test::NamedRow {
    TListView left;     // what the last choice left on the query
    const char* start;  // the field's text
    const char* code;   // the current row's code once the whole list is there
};

class LookupHoldOpening : public LookupHoldTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(LookupHoldOpening, OpensTheWholeListWithoutHoldingTheWindow)
{
    const OpeningCase& c = GetParam();
    Customers list(*module_);
    list.query->SetListView(c.left);
    list.query->Open();
    ASSERT_TRUE(list.query->MoveTo(0));
    double heldMs = -1;
    qint64 totalMs = -1;
    bool settled = false;
    QString code;
    TListView shown;
    EventLoopPause pause;
    QApplication::processEvents();
    pause.Restart();
    QElapsedTimer clock;
    clock.start();
    InList(list, AnsiString::FromBytes(c.start), [&](const Screen& screen) {
        settled = Settled(screen, *list.query, [&] { return screen.CurrentCode() == QString::fromLatin1(c.code); });
        heldMs = pause.LongestMs();
        totalMs = clock.elapsed();
        code = screen.CurrentCode();
        shown = list.query->ListView();
    });

    EXPECT_TRUE(settled);
    EXPECT_LT(heldMs, kHoldLimitMs) << "the window's thread was held " << heldMs << " ms";
    EXPECT_EQ(code, QString::fromLatin1(c.code));
    EXPECT_EQ(shown.orderColumn, c.left.orderColumn);
    EXPECT_TRUE(shown.searchColumn.empty());
    Report(c.name, heldMs, totalMs);
}

INSTANTIATE_TEST_SUITE_P(
    Views, LookupHoldOpening,
    ::testing::Values(
        // The order by name comes back: no index serves it, the engine sorts the register.
        OpeningCase{{"ordered_by_name"}, {"NMRAZSOCCLIE", QStringLiteral("9"), "NMRAZSOCCLIE", false}, "", "000000"},
        // The field's code is near the end of the statement's order.
        OpeningCase{
            {"on_a_code_near_the_end"}, {"NMRAZSOCCLIE", QStringLiteral("899999"), "", false}, "999998", "999998"}),
    ::testing::PrintToStringParamName());

// A list cancelled after a search: the query goes back to the view it opened on, on its row.
struct CancelCase : kwz::test::NamedRow {
    TListView opening;
    int row;  // the query's row when the list opened
};

class LookupHoldCancel : public LookupHoldTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(LookupHoldCancel, GoesBackToTheOpeningViewWithoutHoldingTheWindow)
{
    const CancelCase& c = GetParam();
    Customers list(*module_);
    list.query->SetListView(c.opening);
    list.query->Open();
    // A row past the first page, read before the list opens.
    constexpr int kFurther = 299;
    const bool hasFurther = list.query->MoveTo(kFurther);
    const AnsiString further = hasFurther ? list.Code() : AnsiString();
    ASSERT_TRUE(list.query->MoveTo(c.row));
    const AnsiString code = list.Code();
    ASSERT_FALSE(code.IsEmpty());
    double heldMs = -1;
    qint64 totalMs = -1;
    EventLoopPause pause;
    QElapsedTimer clock;
    const std::optional<int> chosen = InList(list, {}, [&](const Screen& screen) {
        // A search in the code column that leaves few rows.
        ASSERT_TRUE(Settled(screen, *list.query));
        screen.Type(QStringLiteral("12345"));
        ASSERT_TRUE(TurnEventLoopUntil(
            [&] { return !screen.busy->isVisible() && !list.query->ListView().searchColumn.empty(); }, kSettleMs));
        QApplication::processEvents();
        pause.Restart();
        clock.start();
        screen.Key(Qt::Key_Escape);
    });
    // The query back on its view and row, however it got there.
    const bool back = TurnEventLoopUntil(
        [&] { return list.query->ListView() == c.opening && list.query->Active() && list.query->RecNo() == c.row; },
        kSettleMs);
    heldMs = pause.LongestMs();
    totalMs = clock.elapsed();

    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_TRUE(back);
    EXPECT_EQ(list.Code(), code);
    EXPECT_LT(heldMs, kHoldLimitMs) << "the window's thread was held " << heldMs << " ms";
    Report(c.name, heldMs, totalMs);
    // The rows after those the query went back to come from the engine as before.
    ASSERT_EQ(list.query->MoveTo(kFurther), hasFurther);
    if (hasFurther)
        EXPECT_EQ(list.Code(), further);
}

INSTANTIATE_TEST_SUITE_P(Views, LookupHoldCancel,
                         ::testing::Values(
                             // The engine sorts the register again for the order by name.
                             CancelCase{{"ordered_by_name"}, {"", {}, "NMRAZSOCCLIE", false}, 5},
                             // The search the list opened on finds a score of customers among the million, all over it.
                             CancelCase{{"searched"}, {"NMRAZSOCCLIE", QStringLiteral("89999"), "", false}, 3}),
                         ::testing::PrintToStringParamName());

}  // namespace
