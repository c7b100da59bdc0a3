// Firebird's check, read through its C API on the attachment of Qt's driver: each value as
// Qt's driver gives it (the screens compare and show those values and were written against
// the driver's), a value that the database's character set cannot hold finds nothing, and
// the connection closes with a check's reading still open.

#include "EngineTestDb.h"
#include "data/DataModule.h"
#include "data/Reader.h"
#include "toolkit/Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One value of each kind a column may hold: scaled numbers of each width, accented and
// padded texts, an empty text, nulls, a date, a time, a timestamp, a boolean, blobs.
const QString kValues = QStringLiteral(
    "SELECT CAST(42 AS INTEGER) AS I, CAST(-9007199254740993 AS BIGINT) AS BIG, CAST(7 AS SMALLINT) AS S, "
    "CAST(2.5 AS DOUBLE PRECISION) AS R, CAST(1.5 AS FLOAT) AS F, CAST(12.34 AS NUMERIC(9,2)) AS N9, "
    "CAST(-12345678901.234 AS NUMERIC(18,3)) AS N18, CAST(1.25 AS NUMERIC(4,2)) AS N4, "
    "CAST('ação Ç' AS VARCHAR(10)) AS T, CAST('ab' AS CHAR(4)) AS C, CAST('é' AS CHAR(3)) AS CA, '' AS E, "
    "CAST(NULL AS VARCHAR(5)) AS NT, CAST(NULL AS INTEGER) AS NI, CAST(NULL AS NUMERIC(9,2)) AS NN, "
    "CAST(NULL AS DATE) AS ND, CAST(NULL AS BLOB SUB_TYPE TEXT) AS NB, "
    "DATE '2026-03-04' AS D, TIME '10:11:12.345' AS TM, TIMESTAMP '2026-03-04 10:11:12.345' AS TS, "
    "TRUE AS B, CAST('texto longo, ação' AS BLOB SUB_TYPE TEXT) AS BT, "
    "CAST(x'00FF41' AS BLOB SUB_TYPE BINARY) AS BB, CAST(? AS VARCHAR(20)) AS P, CAST(? AS INTEGER) AS PI, "
    "CAST(? AS INTEGER) AS PE, CAST(? AS NUMERIC(9,2)) AS PN, CAST(? AS BIGINT) AS PB, CAST(? AS DATE) AS PD, "
    "CAST(? AS TIMESTAMP) AS PT, CAST(? AS DOUBLE PRECISION) AS PR, CAST(? AS SMALLINT) AS PS, "
    "CAST(? AS INTEGER) AS PNULL, CAST(? AS INTEGER) AS PZ FROM RDB$DATABASE");

// The values bound to its parameters, as texts (a field's), each converted to the parameter's
// kind: an empty text to a number too, a null text as a null.
const std::vector<std::optional<QString>> kBound = {QStringLiteral("São Tomé"),
                                                    QStringLiteral("41"),
                                                    QString(),
                                                    QStringLiteral("12.345"),
                                                    QStringLiteral("9007199254740993"),
                                                    QStringLiteral("2026-03-04"),
                                                    QStringLiteral("2026-03-04T10:11:12.345"),
                                                    QStringLiteral("2.75"),
                                                    QStringLiteral("-7"),
                                                    std::nullopt,
                                                    QStringLiteral("")};

class FirebirdReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (EngineUnderTest() != TestEngine::Firebird)
            GTEST_SKIP() << "Firebird's reading";
        db_ = MakeTestDatabase(QStringLiteral("firebird_reading_values"), {});
        module_ = std::make_unique<TDtmDBGeral>(db_.reader);
        module_->Connect();
    }
    ReadStatement Check(const QString& sql, std::vector<std::optional<QString>> values) const
    {
        ReadStatement read;
        read.sql = sql;
        read.values = std::move(values);
        read.purpose = ReadPurpose::Check;
        return read;
    }
    TestDatabase db_;
    std::unique_ptr<TDtmDBGeral> module_;
};

TEST_F(FirebirdReading, GivesEveryValueAsQtsDriverDoes)
{
    QSqlQuery driver(module_->Database());
    ASSERT_TRUE(driver.prepare(kValues)) << driver.lastError().text().toStdString();
    for (const std::optional<QString>& v : kBound)
        driver.addBindValue(v ? QVariant(*v) : QVariant(QMetaType(QMetaType::QString)));
    ASSERT_TRUE(driver.exec() && driver.next()) << driver.lastError().text().toStdString();
    const QSqlRecord record = driver.record();

    // The first check prepares the statement, the second reuses it.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "prepared" : "reused");
        const Reader reader(module_->Database(), module_.get());
        std::unique_ptr<RowReading> reading = reader.Open(Check(kValues, kBound));
        ASSERT_EQ(reading->Columns(), record.count());
        ASSERT_TRUE(reading->Next()) << reading->Error().text().toStdString();
        std::unique_ptr<KeptRows> kept = reading->NewRows();
        ASSERT_TRUE(reading->AppendRow(*kept));
        for (int c = 0; c < reading->Columns(); ++c) {
            SCOPED_TRACE(record.fieldName(c).toStdString());
            const QVariant expected = driver.value(c);
            for (const QVariant& value : {reading->Value(c), kept->Value(0, c)}) {
                EXPECT_EQ(value.metaType(), expected.metaType());
                EXPECT_EQ(value.isNull(), expected.isNull());
                EXPECT_EQ(value, expected)
                    << value.toString().toStdString() << " | " << expected.toString().toStdString();
            }
            EXPECT_EQ(reading->Name(c), record.fieldName(c));
        }
        EXPECT_FALSE(reading->Next());
        EXPECT_FALSE(reading->Error().isValid()) << reading->Error().text().toStdString();
    }
}

TEST_F(FirebirdReading, AValueTheCharacterSetCannotHoldFindsNothing)
{
    const Reader reader(module_->Database(), module_.get());
    const QString sql = QStringLiteral("SELECT 1 AS FOUND FROM RDB$DATABASE WHERE CAST('x' AS VARCHAR(20) "
                                       "CHARACTER SET WIN1252) = CAST(? AS VARCHAR(20) CHARACTER SET WIN1252)");
    struct Case {
        const char* typed;
        bool found;
    };
    // After one that finds nothing, the statement serves the next check as before.
    for (const Case& c :
         {Case{"x", true}, Case{"\u03a9", false}, Case{"x\u20100", false}, Case{"x", true}, Case{"y", false}}) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<RowReading> reading = reader.Open(Check(sql, {QString::fromUtf8(c.typed)}));
        EXPECT_EQ(reading->Next(), c.found);
        EXPECT_FALSE(reading->Next());
        EXPECT_FALSE(reading->Error().isValid()) << reading->Error().text().toStdString();
    }
}

TEST_F(FirebirdReading, AFailureWhileRunningGivesTheEnginesMessageEachTime)
{
    const Reader reader(module_->Database(), module_.get());
    const QString sql = QStringLiteral("SELECT 1 AS ONE FROM RDB$DATABASE WHERE CAST(? AS VARCHAR(3)) = 'abc'");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            std::unique_ptr<RowReading> reading = reader.Open(Check(sql, {QStringLiteral("abcdef")}));
            EXPECT_FALSE(reading->Next());
            EXPECT_TRUE(reading->Error().text().contains(QStringLiteral("string right truncation")))
                << reading->Error().text().toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().ToQString().contains(QStringLiteral("string right truncation")))
                << e.Message().Bytes();
        }
    }
    const Reader again(module_->Database(), module_.get());
    std::unique_ptr<RowReading> reading = again.Open(Check(sql, {QStringLiteral("abc")}));
    EXPECT_TRUE(reading->Next()) << reading->Error().text().toStdString();
}

TEST_F(FirebirdReading, TheConnectionClosesUnderAnOpenCheck)
{
    const QString sql = QStringLiteral("SELECT 1 AS ONE FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE");
    QSqlDatabase db = module_->Database();
    const Reader reader(db, module_.get());
    std::unique_ptr<RowReading> reading = reader.Open(Check(sql, {}));
    ASSERT_TRUE(reading->Next());
    // The data module forgets the connection's statements before it closes it: the check's
    // transaction ends with them, or the attachment would not close.
    ForgetPreparedStatements(db);
    {
        QSqlQuery open(db);
        ASSERT_TRUE(open.exec(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS "
                                             "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")) &&
                    open.next())
            << open.lastError().text().toStdString();
        EXPECT_EQ(open.value(0).toInt(), 1) << "only this statement's own transaction";
    }
    db.close();
    EXPECT_FALSE(reading->Next());
    EXPECT_EQ(reading->Error().type(), QSqlError::ConnectionError);
    reading.reset();
    // Opened again, the same statement is prepared anew on the new attachment.
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    reading = Reader(db, module_.get()).Open(Check(sql, {}));
    EXPECT_TRUE(reading->Next());
    EXPECT_EQ(reading->Value(0).toInt(), 1);
}

}  // namespace
