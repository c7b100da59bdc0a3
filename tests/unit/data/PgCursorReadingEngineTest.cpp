// A PostgreSQL list read through its server-side cursor. Its values, kept as the server's
// text until a value is read, are those that Qt's driver gives for the same statement: the
// same type, the same value, a null of the same type. Each column of one statement is a type
// of the table below; its values include nulls, empty and non-ASCII texts and the edges a
// conversion gets wrong. They are read forward, again from the cursor after their blocks were
// given up while it was still open, and again once it was closed at the end. The batch the
// cursor asks for ahead while a long page is read leaves the connection free for the
// screen's other statements between pages, and no row is lost or repeated for it.

#include "EngineTestDb.h"

#include "data/Db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
