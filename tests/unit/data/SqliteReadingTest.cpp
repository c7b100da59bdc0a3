// SQLite's reading through its C API gives each value as Qt's driver gives it, whether read from
// the row at hand or from the block a list keeps it in: the screens, the lists and the report
// compare and format those values, and were written against the driver's.

#include "EngineTestDb.h"
#include "data/DataModule.h"
#include "data/Reader.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One value of each kind SQLite stores, a text with accents and one that is empty.
const QString kValues = QStringLiteral(
    "SELECT 42 AS I, -9007199254740993 AS BIG, 2.5 AS R, 'ação' AS T, '' AS E, NULL AS N, X'00FF41' AS B");

TEST(SqliteReading, GivesEveryValueAsQtsDriverDoes)
{
    if (EngineUnderTest() != TestEngine::Sqlite)
        GTEST_SKIP() << "SQLite's reading";
    const TestDatabase db = MakeTestDatabase(QStringLiteral("sqlite_reading_values"), {});
    TDtmDBGeral module(db.reader);
    module.Connect();
    QSqlQuery driver(module.Database());
    ASSERT_TRUE(driver.exec(kValues) && driver.next()) << driver.lastError().text().toStdString();

    for (const ReadPurpose purpose : {ReadPurpose::Check, ReadPurpose::ListToEnd}) {
        const Reader reader(module.Database(), &module);
        ReadStatement read;
        read.sql = kValues;
        read.purpose = purpose;
        std::unique_ptr<RowReading> reading = reader.Open(read);
        ASSERT_EQ(reading->Columns(), 7);
        ASSERT_TRUE(reading->Next());
        std::unique_ptr<KeptRows> kept = reading->NewRows();
        ASSERT_TRUE(reading->AppendRow(*kept));
        for (int c = 0; c < reading->Columns(); ++c) {
            const QVariant expected = driver.value(c);
            for (const QVariant& value : {reading->Value(c), kept->Value(0, c)}) {
                EXPECT_EQ(value.metaType(), expected.metaType()) << "column " << c;
                EXPECT_EQ(value.isNull(), expected.isNull()) << "column " << c;
                EXPECT_EQ(value, expected) << "column " << c << ": " << value.toString().toStdString();
            }
            EXPECT_EQ(reading->Name(c), driver.record().fieldName(c));
        }
        EXPECT_FALSE(reading->Next());
        EXPECT_FALSE(reading->Error().isValid());
    }
}

}  // namespace
