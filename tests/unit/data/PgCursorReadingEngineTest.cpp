// A PostgreSQL list read through its server-side cursor. Its values, kept as the server's
// text until a value is read, are those that Qt's driver gives for the same statement: the
// same type, the same value, a null of the same type. Each column of one statement is a type
// of the table below; its values include nulls, empty and non-ASCII texts and the edges a
// conversion gets wrong. They are read forward, again from the cursor after their blocks were
// given up while it was still open, and again once it was closed at the end. The batch the
// cursor asks for ahead while a long page is read leaves the connection free for the
// screen's other statements between pages, and no row is lost or repeated for it.
//
// A list read to its end (End) gets the rows left from a statement of their own, streamed,
// which holds the connection from one slice of the reading to the next: its rows are the
// plain statement's, whatever the slices; another statement between two slices, a read back
// or a close finds the connection free and the reading goes on where it stood; rows changed
// since the cursor was declared leave the cursor to read on, from its own snapshot.

#include "EngineTestDb.h"

#include "data/Db.h"
#include "data/DriverHandle.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Characters outside code page 1252 are made by the server (CHR): the screen's statement
// texts are of that code page, so a literal of them would not reach it.
struct TypeCase {
    const char* type;
    std::vector<const char*> values;  // SQL literals (UTF-8); nullptr for NULL
};

const TypeCase kTypes[] = {
    {"SMALLINT", {"0", "-32768", "32767", nullptr}},
    {"INTEGER", {"1", "-2147483648", "2147483647", nullptr}},
    {"BIGINT", {"9223372036854775807", "-9223372036854775808", "0", nullptr}},
    {"OID", {"4294967295", "0", nullptr}},
    {"REAL", {"3.14159", "-1.5e-20", "'Infinity'", "'NaN'", nullptr}},
    {"DOUBLE PRECISION", {"0.1", "-2.25e-300", "'-Infinity'", "'NaN'", "1e308", nullptr}},
    {"NUMERIC", {"12345678901234.56", "-0.001", "0", "'NaN'", "123456789012345678901234567890.123", nullptr}},
    {"NUMERIC(15,2)", {"1234567.89", "-0.50", "0", nullptr}},
    {"BOOLEAN", {"TRUE", "FALSE", nullptr}},
    {"DATE", {"'2026-12-31'", "'0001-01-01'", "'2000-02-29'", nullptr}},
    {"TIME", {"'13:45:30'", "'00:00:00'", "'23:59:59.999'", "'08:15:00.123456'", nullptr}},
    {"TIMETZ", {"'13:45:30+02'", "'00:00:00-03'", nullptr}},
    {"TIMESTAMP", {"'2026-05-01 13:45:30'", "'2026-05-01 13:45:30.123'", "'1999-12-31 23:59:59.987654'", nullptr}},
    {"TIMESTAMPTZ", {"'2026-05-01 13:45:30+00'", "'2026-01-15 08:00:00.5-03'", nullptr}},
    {"BYTEA", {"'\\x00ff41'", "''", "'\\x5c27'", nullptr}},
    {"TEXT",
     {"'Comércio de Alimentos São José Ltda'", "''", "'D''Ávila'", "CHR(26085) || CHR(26412) || CHR(35486) || ' ' || CHR(9731) || ' ' || CHR(128512)", "' espaços '", "'a\\b'", nullptr}},
    {"VARCHAR(40)", {"'JOSÉ ANTÔNIO DA CONCEIÇÃO'", "''", nullptr, "'100%_'"}},
    {"CHAR(5)", {"'ab'", "''", "'ção'", nullptr}},
    {"INTERVAL", {"'1 day 02:03:04'", nullptr}},
    {"UUID", {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", nullptr}},
    {"REGPROC", {"'boolin'", nullptr}},
    {"XID", {"'4294967295'", "'7'", nullptr}},
};

// One statement whose column C<i> has the values of kTypes[i] (nulls after the last), three
// times over, in a fixed order: enough rows for blocks of a few rows to be given up.
QString Statement(int* rowsOut)
{
    size_t rows = 0;
    for (const TypeCase& t : kTypes)
        rows = std::max(rows, t.values.size());
    QString values;
    for (size_t r = 0; r < rows; ++r) {
        values += QStringLiteral("%1(%2").arg(r ? QStringLiteral(", ") : QString()).arg(r);
        for (const TypeCase& t : kTypes) {
            const char* v = r < t.values.size() ? t.values[r] : nullptr;
            values += QStringLiteral(", CAST(%1 AS %2)")
                          .arg(v ? QString::fromUtf8(v) : QStringLiteral("NULL"), QString::fromLatin1(t.type));
        }
        values += QLatin1Char(')');
    }
    QString names = QStringLiteral("I");
    for (size_t c = 0; c < std::size(kTypes); ++c)
        names += QStringLiteral(", C%1").arg(c);
    *rowsOut = static_cast<int>(rows) * 3;
    return QStringLiteral("SELECT T.* FROM generate_series(1, 3) AS G(N) CROSS JOIN (VALUES %1) AS T(%2)"
                          " ORDER BY G.N, T.I")
        .arg(values, names);
}

std::vector<std::vector<QVariant>> DriverRows(TDtmDBGeral& module, const QString& sql)
{
    QSqlQuery q(module.Database());
    q.setForwardOnly(true);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    std::vector<std::vector<QVariant>> rows;
    while (q.next()) {
        std::vector<QVariant> row;
        for (int c = 0; c < q.record().count(); ++c)
            row.push_back(q.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The same type, nullness and value; NaN is the same as NaN here.
::testing::AssertionResult Same(const QVariant& driver, const QVariant& kept)
{
    const bool bothNaN = driver.typeId() == QMetaType::Double && kept.typeId() == QMetaType::Double &&
                         std::isnan(driver.toDouble()) && std::isnan(kept.toDouble());
    if (driver.metaType() == kept.metaType() && driver.isNull() == kept.isNull() && (bothNaN || driver == kept))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "driver " << driver.metaType().name() << (driver.isNull() ? " null " : " ")
                                         << driver.toString().toStdString() << ", kept " << kept.metaType().name()
                                         << (kept.isNull() ? " null " : " ") << kept.toString().toStdString();
}

class PgCursorReading : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (EngineUnderTest() == TestEngine::PostgreSql)
            suite_ = std::make_unique<ConnectedTestDatabase>(
                QStringLiteral("engine_text_values"),
                QStringList{QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/lists.sql")});
    }
    static void TearDownTestSuite() { suite_.reset(); }
    void SetUp() override
    {
        if (EngineUnderTest() != TestEngine::PostgreSql)
            GTEST_SKIP() << "PostgreSQL only: the other engines' lists keep the driver's values";
    }

    static inline std::unique_ptr<ConnectedTestDatabase> suite_;
};

TEST_F(PgCursorReading, ValuesAreTheDriversOwnForEveryTypeReadForwardAndReadAgain)
{
    int rows = 0;
    const QString sql = Statement(&rows);
    const auto expected = DriverRows(suite_->Module(), sql);
    ASSERT_EQ(static_cast<int>(expected.size()), rows);
    const int columns = static_cast<int>(std::size(kTypes)) + 1;

    TADOIBQuery q(nullptr);
    q.SetModule(&suite_->Module());
    q.SetSQL({AnsiString::FromQString(sql)});
    q.SetCacheBlocks(4, 2);
    q.Open();
    const auto check = [&](int row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(q.MoveTo(row));
        for (int c = 1; c < columns; ++c)
            EXPECT_TRUE(Same(expected[static_cast<size_t>(row)][static_cast<size_t>(c)], q.ValueAt(row, c)))
                << kTypes[c - 1].type << " row " << row;
    };
    // Forward to two thirds: the reading is still open.
    for (int row = 0; row < rows * 2 / 3; ++row)
        check(row);
    ASSERT_TRUE(q.CanFetchMore());
    // The first blocks again, from the open cursor.
    for (int row = 0; row < 8; ++row)
        check(row);
    // On to the end, which closes the reading, and the first blocks once more.
    for (int row = rows * 2 / 3; row < rows; ++row)
        check(row);
    EXPECT_FALSE(q.MoveTo(rows));
    for (int row = 0; row < 8; ++row)
        check(row);
}

TEST_F(PgCursorReading, PagesReadAheadLeaveTheConnectionFreeBetweenThem)
{
    constexpr int kRows = 20000;
    TADOIBQuery q(nullptr);
    q.SetModule(&suite_->Module());
    q.SetSQL({AnsiString(
        "SELECT G.N AS N, CAST(G.N AS TEXT) AS T FROM generate_series(1, " + std::to_string(kRows) +
        ") AS G(N) ORDER BY G.N")});
    q.Open();
    int read = 0;
    // Pages of sizes that end inside a batch and across several, as the list's pages do.
    // 197 ends a page where a batch ends, with the next batch asked for.
    for (int page : {4096, 1, 2047, 2049, 197, 5000, 333, 4096, 4096, 4096}) {
        q.FetchMore(page);
        // Another statement of the screen on the same connection, between two pages.
        QSqlQuery other(suite_->Module().Database());
        ASSERT_TRUE(other.exec(QStringLiteral("SELECT COUNT(*) FROM CLIENTE"))) << other.lastError().text().toStdString();
        ASSERT_TRUE(other.next());
        other = QSqlQuery();
        for (; read < q.FetchedRows(); ++read) {
            ASSERT_EQ(q.ValueAt(read, 0).toInt(), read + 1) << "row " << read;
            ASSERT_EQ(q.ValueAt(read, 1).toString().toStdString(), std::to_string(read + 1)) << "row " << read;
        }
    }
    EXPECT_EQ(read, kRows);
    EXPECT_FALSE(q.CanFetchMore());
}

// A register of kRows rows (N from 1, a text with a null every seventh, a number), made as
// the owner for the suite.
constexpr int kRows = 30000;
const char* const kRowsSql = "SELECT N, T, V FROM KWZ_ROWS ORDER BY N";

QString ExpectedText(int n)
{
    return QStringLiteral("linha %1 ação").arg(n);
}

class PgReadToTheEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (EngineUnderTest() != TestEngine::PostgreSql)
            return;
        suite_ = std::make_unique<ConnectedTestDatabase>(
            QStringLiteral("engine_read_to_end"),
            QStringList{QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/lists.sql")});
        QString error;
        const TestDatabase& db = suite_->Database();
        for (const QString& sql :
             {QStringLiteral("CREATE TABLE KWZ_ROWS (N INTEGER PRIMARY KEY, T VARCHAR(40), V NUMERIC(12,2))"),
              QStringLiteral("INSERT INTO KWZ_ROWS SELECT G.N, CASE WHEN G.N % 7 = 0 THEN NULL ELSE 'linha ' || G.N || "
                             "' a' || CHR(231) || CHR(227) || 'o' END, G.N * 1.25 FROM generate_series(1, %1) AS G(N)")
                  .arg(kRows),
              QStringLiteral("GRANT SELECT ON KWZ_ROWS TO %1").arg(db.reader.user)})
            ASSERT_TRUE(RunAsOwner(db, sql, &error)) << error.toStdString();
    }
    static void TearDownTestSuite() { suite_.reset(); }
    void SetUp() override
    {
        if (EngineUnderTest() != TestEngine::PostgreSql)
            GTEST_SKIP() << "PostgreSQL only: the other engines read a list to its end as they read it at all";
    }

    static std::unique_ptr<TADOIBQuery> Query(const QString& sql = QString::fromLatin1(kRowsSql))
    {
        auto q = std::make_unique<TADOIBQuery>(nullptr);
        q->SetModule(&suite_->Module());
        q->SetSQL({AnsiString::FromQString(sql)});
        return q;
    }
    // Whether a statement runs on the module's connection (PQTRANS_ACTIVE), looked at
    // without going through the module, which would end it.
    static PGTransactionStatusType Status(const QSqlDatabase& db) { return PQtransactionStatus(PgConnection(db)); }
    // Rows [from, to) of KWZ_ROWS as the query holds them, in order.
    static void ExpectRows(TADOIBQuery& q, int from, int to)
    {
        for (int row = from; row < to; ++row) {
            const int n = row + 1;
            ASSERT_EQ(q.ValueAt(row, 0).toInt(), n) << "row " << row;
            if (n % 7 == 0)
                ASSERT_TRUE(q.ValueAt(row, 1).isNull()) << "row " << row;
            else
                ASSERT_EQ(q.ValueAt(row, 1).toString(), ExpectedText(n)) << "row " << row;
            ASSERT_DOUBLE_EQ(q.ValueAt(row, 2).toDouble(), n * 1.25) << "row " << row;
        }
    }

    static inline std::unique_ptr<ConnectedTestDatabase> suite_;
};

TEST_F(PgReadToTheEnd, RowsAreThePlainStatementsWhateverTheSlices)
{
    // Every type of the table above, over more rows than the cursor's first batches.
    int typedRows = 0;
    const QString typed = QStringLiteral("SELECT T.* FROM generate_series(1, 150) AS R(K) CROSS JOIN (%1) AS T ORDER BY R.K, 1")
                              .arg(Statement(&typedRows));
    struct Case {
        const char* name;
        QString sql;
        std::vector<int> slices;  // rows asked for each time, the last one over and over
    };
    const Case cases[] = {
        {"at once", QString::fromLatin1(kRowsSql), {kRows + 1}},
        {"the list's pages", QString::fromLatin1(kRowsSql), {4096}},
        {"slices that end anywhere", QString::fromLatin1(kRowsSql), {1, 199, 2, 4095, 3, 777}},
        {"every type", typed, {500, 1, 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = DriverRows(suite_->Module(), c.sql);
        ASSERT_GT(expected.size(), 1000u);
        auto q = Query(c.sql);
        q->SetCacheBlocks(256, 400);
        q->Open();
        for (size_t i = 0; q->CanFetchMore(); ++i)
            q->FetchTowardEnd(c.slices[std::min(i, c.slices.size() - 1)]);
        ASSERT_EQ(q->FetchedRows(), static_cast<int>(expected.size()));
        const int columns = static_cast<int>(expected.front().size());
        for (int row = 0; row < q->FetchedRows(); ++row)
            for (int col = 0; col < columns; ++col)
                ASSERT_TRUE(Same(expected[static_cast<size_t>(row)][static_cast<size_t>(col)], q->ValueAt(row, col)))
                    << "row " << row << " column " << col;
        // Read to its end, the list holds neither its connection nor a transaction.
        EXPECT_EQ(Status(suite_->Module().Database()), PQTRANS_IDLE);
    }
}

TEST_F(PgReadToTheEnd, AnotherStatementBetweenSlicesFindsTheConnectionFreeAndTheReadingGoesOn)
{
    // Each runs between two slices; false when it did not need the connection this time.
    struct Case {
        const char* name;
        std::function<bool(TADOIBQuery& list)> between;
        int slice = 3000;
        int blocks = 40;  // of 256 rows
    };
    const Case cases[] = {
        {"a statement of Qt's driver",
         [](TADOIBQuery&) {
             QSqlQuery other(suite_->Module().Database());
             EXPECT_TRUE(other.exec(QStringLiteral("SELECT COUNT(*) FROM CLIENTE"))) << other.lastError().text().toStdString();
             EXPECT_TRUE(other.next());
             EXPECT_GT(other.value(0).toInt(), 0);
             return true;
         }},
        {"a check of the screen",
         [](TADOIBQuery&) {
             auto check = Query(QStringLiteral("SELECT N, T FROM KWZ_ROWS WHERE N = :P_N"));
             check->Params().ParamByName("P_N")->SetAsVariant("8");
             check->Open(ReadPurpose::Check);
             EXPECT_FALSE(check->IsEmpty());
             EXPECT_EQ(check->ValueAt(0, 1).toString(), ExpectedText(8));
             return true;
         }},
        {"another list read a page",
         [](TADOIBQuery&) {
             auto other = Query(QStringLiteral("SELECT N FROM KWZ_ROWS ORDER BY N DESC"));
             other->Open();
             EXPECT_TRUE(other->MoveTo(999));
             EXPECT_EQ(other->ValueAt(999, 0).toInt(), kRows - 999);
             return true;
         }},
        {"the list's rows read back",
         [](TADOIBQuery& list) {
             // Rows given up since (the list holds the last 2,048 or so): read again from
             // the cursor, the same as they came.
             const int row = list.FetchedRows() - 3000;
             if (row < 0)
                 return false;
             EXPECT_EQ(list.ValueAt(row, 0).toInt(), row + 1);
             EXPECT_EQ(list.ValueAt(row + 1, 1).toString(), (row + 2) % 7 ? ExpectedText(row + 2) : QString());
             return true;
         },
         1000, 8},
    };
    // The module's connection as it is, not asked of the module (which would free it).
    const QString connection = suite_->Module().Database().connectionName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = Query();
        q->SetCacheBlocks(256, c.blocks);
        q->Open();
        int read = 0;
        for (int slice = 0; q->CanFetchMore(); ++slice) {
            q->FetchTowardEnd(c.slice);
            // Every row of the slice as it comes, before its blocks are given up.
            ExpectRows(*q, read, q->FetchedRows());
            read = q->FetchedRows();
            if (!q->CanFetchMore())
                break;
            // The rest is being read: the list's statement holds the connection.
            ASSERT_EQ(Status(QSqlDatabase::database(connection, false)), PQTRANS_ACTIVE) << "after " << read;
            if (c.between(*q))
                ASSERT_NE(Status(QSqlDatabase::database(connection, false)), PQTRANS_ACTIVE) << "after " << read;
        }
        EXPECT_EQ(read, kRows);
        EXPECT_EQ(Status(QSqlDatabase::database(connection, false)), PQTRANS_IDLE);
    }
}

TEST_F(PgReadToTheEnd, ClosedOrGoneInTheMiddleEndsItsStatementAndTransaction)
{
    const QString connection = suite_->Module().Database().connectionName();
    const auto status = [&] { return Status(QSqlDatabase::database(connection, false)); };
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<TADOIBQuery>& list)> end;
    };
    const Case cases[] = {
        {"closed", [](std::unique_ptr<TADOIBQuery>& list) { list->Close(); }},
        {"gone", [](std::unique_ptr<TADOIBQuery>& list) { list.reset(); }},
        {"opened again", [](std::unique_ptr<TADOIBQuery>& list) { list->Open(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = Query();
        q->Open();
        q->FetchTowardEnd(5000);
        ASSERT_EQ(status(), PQTRANS_ACTIVE);
        c.end(q);
        // Nothing runs on the connection any more, and the list's transaction went with it
        // (a list opened again begins one of its own, with its first rows read).
        EXPECT_EQ(status(), q && q->Active() ? PQTRANS_INTRANS : PQTRANS_IDLE);
        QSqlQuery other(QSqlDatabase::database(connection, false));
        ASSERT_TRUE(other.exec(QStringLiteral("SELECT MAX(N) FROM KWZ_ROWS"))) << other.lastError().text().toStdString();
        ASSERT_TRUE(other.next());
        EXPECT_EQ(other.value(0).toInt(), kRows);
        other = QSqlQuery();
        if (q && q->Active()) {
            while (q->CanFetchMore())
                q->FetchTowardEnd(kRows);
            EXPECT_EQ(q->FetchedRows(), kRows);
            ExpectRows(*q, kRows - 200, kRows);
        }
    }
}

TEST_F(PgReadToTheEnd, RowsChangedBeforeWhereTheListStandsAreReadOnFromTheCursor)
{
    struct Case {
        std::string name;
        QStringList change;
        QStringList undo;
    };
    // Rows N - 1 and N + 1 change places around every N of one class modulo three, N itself
    // staying: whichever row the list stands on, one of the three classes leaves it where it
    // was and moves its neighbours. Through a negative number, since the key is checked row
    // by row; the same statements put them back.
    const auto swapped = [](int shift) {
        const QString around = QString::number(shift);
        return QStringList{
            QStringLiteral("UPDATE KWZ_ROWS SET N = -(CASE (N + %1) % 3 WHEN 0 THEN N + 2 ELSE N - 2 END) "
                           "WHERE ((N + %1) % 3 = 0 AND N + 2 <= %2) OR ((N + %1) % 3 = 2 AND N >= 3)")
                .arg(around)
                .arg(kRows),
            QStringLiteral("UPDATE KWZ_ROWS SET N = -N WHERE N < 0")};
    };
    std::vector<Case> cases = {
        {"a row taken away", {QStringLiteral("DELETE FROM KWZ_ROWS WHERE N = 10")},
         {QStringLiteral("INSERT INTO KWZ_ROWS VALUES (10, 'linha 10 a' || CHR(231) || CHR(227) || 'o', 12.50)")}},
        {"a row added", {QStringLiteral("INSERT INTO KWZ_ROWS VALUES (0, 'nova', 0)")},
         {QStringLiteral("DELETE FROM KWZ_ROWS WHERE N = 0")}},
    };
    for (int shift = 0; shift < 3; ++shift)
        cases.push_back({"two rows swapped around every row " + std::to_string(shift) + " modulo three", swapped(shift),
                         swapped(shift)});
    const auto run = [](const QStringList& statements) {
        QString error;
        for (const QString& sql : statements)
            if (!RunAsOwner(suite_->Database(), sql, &error))
                return error.toStdString();
        return std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = Query();
        q->SetCacheBlocks(256, 200);
        q->Open();
        // Within the first page, where End is pressed in a list.
        q->FetchMore(100);
        ASSERT_EQ(run(c.change), "");
        while (q->CanFetchMore())
            q->FetchTowardEnd(4096);
        // The rows as the cursor saw them: none lost or shown twice where the two meet.
        EXPECT_EQ(q->FetchedRows(), kRows);
        ExpectRows(*q, 0, q->FetchedRows());
        q.reset();
        ASSERT_EQ(run(c.undo), "");
    }
}

TEST_F(PgReadToTheEnd, AStatementSlowToItsFirstRowIsGivenUpForTheCursor)
{
    // The statement computes the cursor's last row handed over (N = 200) again, and that row
    // takes two seconds: waited for, it would hold the window that long.
    QString error;
    ASSERT_TRUE(RunAsOwner(suite_->Database(),
                           QStringLiteral("CREATE OR REPLACE FUNCTION KWZ_SLOW(N INTEGER) RETURNS INTEGER LANGUAGE plpgsql "
                                          "SECURITY DEFINER AS $$ BEGIN IF N = 200 THEN PERFORM pg_sleep(2); END IF; "
                                          "RETURN N; END $$"),
                           &error))
        << error.toStdString();
    ASSERT_TRUE(RunAsOwner(suite_->Database(),
                           QStringLiteral("GRANT EXECUTE ON FUNCTION KWZ_SLOW(INTEGER) TO %1").arg(suite_->Database().reader.user),
                           &error))
        << error.toStdString();
    auto q = Query(QStringLiteral("SELECT N, T, V, KWZ_SLOW(N) AS S FROM KWZ_ROWS ORDER BY N"));
    q->SetCacheBlocks(256, 200);
    q->Open();
    ASSERT_TRUE(q->MoveTo(199));
    QElapsedTimer clock;
    clock.start();
    q->FetchTowardEnd(4096);
    EXPECT_LT(clock.elapsed(), 1000) << "the statement's first row was waited for";
    while (q->CanFetchMore())
        q->FetchTowardEnd(4096);
    EXPECT_EQ(q->FetchedRows(), kRows);
    ExpectRows(*q, 0, q->FetchedRows());
}

}  // namespace
