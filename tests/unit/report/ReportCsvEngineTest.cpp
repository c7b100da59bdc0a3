// The CSV export on PostgreSQL, which writes the server's own text of each value rather than
// Qt's driver's values: the bytes are those the driver's values give, for every type a report
// reads and every column kind, awkward values included; a type the export does not read as
// text (a time stamp) takes the driver's way; a server that ends the session in the middle
// stops the export with its message, once, and leaves no file under the chosen name.

#include "EngineTestDb.h"
#include "ExportFiles.h"
#include "ReportRuns.h"
#include "report/ReportExportCsv.h"
#include "toolkit/Exceptions.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = ReportColumn::Kind;

class PgCsv : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (EngineUnderTest() != TestEngine::PostgreSql)
            return;
        suite_ = std::make_unique<ConnectedTestDatabase>(
            QStringLiteral("engine_csv_kinds"),
            QStringList{QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/report/fixtures/csv-kinds-postgresql.sql")});
    }
    static void TearDownTestSuite() { suite_.reset(); }
    void SetUp() override
    {
        if (!suite_)
            GTEST_SKIP() << "the server's own text is read on PostgreSQL only";
    }
    static inline std::unique_ptr<ConnectedTestDatabase> suite_;
};

// The file WriteCsv makes of a pass reading values in that way; whether it read the server's
// text goes to *serverText.
QByteArray Csv(const ReportRun& run, ReportPassValues values, bool* serverText)
{
    ReportPass pass(run, ReportPassShape::Rows, values);
    *serverText = pass.ReadsServerText();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteCsv(pass, out);
    return out.data();
}

// Every source column in every column kind it may be shown in.
ReportDefinition EveryKindOfEveryType()
{
    std::vector<ReportColumn> columns;
    for (const char* field : {"T", "V", "C", "I2", "I4", "I8", "N", "M", "Q", "D", "DT"}) {
        columns.push_back(Column(QLatin1String(field)));
        columns.push_back(Column(QLatin1String(field), Kind::Number));
        columns.push_back(Column(QLatin1String(field), Kind::Number, true, 3));
        columns.push_back(Column(QLatin1String(field), Kind::Money, true));
        columns.push_back(Column(QLatin1String(field), Kind::Date));
    }
    return MakeDefinition(std::move(columns));
}

struct SameBytesCase {
    const char* name;
    const char* sql;
    bool withDefinition;  // without: the query's own columns, every one a text
    bool serverText;      // whether the export reads the server's text for it
};

class PgCsvSameBytes : public PgCsv, public ::testing::WithParamInterface<SameBytesCase> {};

TEST_P(PgCsvSameBytes, AsTheDriversValuesGive)
{
    const SameBytesCase& c = GetParam();
    // A parameter with a quote in it: bound, it only compares.
    const ReportRun run = MakeRun(suite_->Module(), QString::fromUtf8(c.sql), {{"P_FROM", "1"}, {"P_NOT", "it's"}},
                                  c.withDefinition ? std::optional(EveryKindOfEveryType()) : std::nullopt);
    bool driverText = true;
    const QByteArray expected = Csv(run, ReportPassValues::Driver, &driverText);
    bool serverText = false;
    const QByteArray written = Csv(run, ReportPassValues::ServerText, &serverText);

    EXPECT_FALSE(driverText);
    EXPECT_EQ(serverText, c.serverText);
    EXPECT_GT(expected.count('\n'), 15) << "the fixture's rows are missing";
    if (written == expected)
        return;
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = written.split('\n');
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
        if (want.value(i) != got.value(i)) {
            ADD_FAILURE() << "line " << i + 1 << " differs\n  driver: " << want.value(i).toStdString()
                          << "\n  server: " << got.value(i).toStdString();
            break;
        }
}

// Read through Next, a pass on the server's text gives the values the driver gives: their
// types, their nulls and their values.
TEST_P(PgCsvSameBytes, ReadRowByRowTheValuesAreTheDrivers)
{
    const SameBytesCase& c = GetParam();
    const ReportRun run = MakeRun(suite_->Module(), QString::fromUtf8(c.sql), {{"P_FROM", "1"}, {"P_NOT", "it's"}});
    // One pass at a time: the connection streams one result.
    std::vector<ReportRow> driverRows;
    {
        ReportPass driver(run, ReportPassShape::Rows, ReportPassValues::Driver);
        for (ReportRow row; driver.Next(row);)
            driverRows.push_back(row);
    }
    ReportPass server(run, ReportPassShape::Rows, ReportPassValues::ServerText);
    EXPECT_EQ(server.ReadsServerText(), c.serverText);
    ReportRow got;
    int rows = 0;
    for (const ReportRow& want : driverRows) {
        ASSERT_TRUE(server.Next(got)) << "row " << rows + 1 << " is missing";
        ++rows;
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const bool bothNaN = want[i].typeId() == QMetaType::Double && got[i].typeId() == QMetaType::Double &&
                                 std::isnan(want[i].toDouble()) && std::isnan(got[i].toDouble());
            EXPECT_TRUE(got[i].metaType() == want[i].metaType() && got[i].isNull() == want[i].isNull() &&
                        (bothNaN || got[i] == want[i]))
                << "row " << rows << ", column " << i + 1 << ": driver " << want[i].typeName() << " "
                << want[i].toString().toStdString() << ", server " << got[i].typeName() << " "
                << got[i].toString().toStdString();
        }
    }
    EXPECT_FALSE(server.Next(got)) << "rows beyond the driver's";
    EXPECT_GT(rows, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, PgCsvSameBytes,
    ::testing::Values(
        SameBytesCase{"EveryKind",
                      "SELECT K, T, V, C, I2, I4, I8, N, M, Q, D, DT FROM CSVKINDS "
                      "WHERE K >= CAST(:P_FROM AS INTEGER) AND COALESCE(T, '') <> :P_NOT ORDER BY K",
                      true, true},
        SameBytesCase{"QueryColumns", "SELECT * FROM CSVKINDS WHERE COALESCE(T, '') <> :P_NOT ORDER BY K", false,
                      true},
        // Names in other cases and an expression's own type (a text of a CASE, a sum).
        SameBytesCase{"Expressions",
                      "SELECT K, CASE WHEN K % 2 = 0 THEN T ELSE V END AS t, CAST(I4 AS BIGINT) + 1 AS i8, I2 * 2 AS i4, N * 2 AS n, "
                      "M + 0.001 AS m, Q, D, DT FROM CSVKINDS ORDER BY K",
                      false, true},
        // A time stamp is not read as text: the whole export takes the driver's values.
        SameBytesCase{"TimeStamp",
                      "SELECT T, N, D, CAST(D AS TIMESTAMP) AS TS FROM CSVKINDS WHERE D BETWEEN '1000-01-01' AND "
                      "'9999-12-31' ORDER BY K",
                      false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The session's own report connection, as the owner ends it.
QString ReportSessionId(TDtmDBGeral& module)
{
    QSqlQuery q(module.ReportDatabase());
    return q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next() ? q.value(0).toString() : QString();
}

struct FaultCase {
    const char* name;
    const char* extraColumn;  // a time stamp sends the export the driver's way
};

class PgCsvFault : public PgCsv, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PgCsvFault, ASessionEndedMidExportFailsOnceLeavesNoFileAndTheNextExportWorks)
{
    const QString sql = QStringLiteral("SELECT G AS K, 'linha ' || G AS T, G * 1.25 AS N%1 "
                                       "FROM generate_series(1, CAST(:P_ROWS AS INTEGER)) G ORDER BY G")
                            .arg(QLatin1String(GetParam().extraColumn));
    ReportDefinition def = MakeDefinition({Column("K", Kind::Number), Column("T"), Column("N", Kind::Money)});
    ReportSession session(MakeRun(suite_->Module(), sql, {{"P_ROWS", "200000"}}, def));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.csv"));
    const QString id = ReportSessionId(suite_->Module());
    ASSERT_FALSE(id.isEmpty());

    int calls = 0;
    std::string message;
    try {
        SaveCsv(session, path, [&](qint64) {
            if (++calls == 1) {
                QString error;
                EXPECT_TRUE(RunAsOwner(suite_->Database(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(id),
                                       &error))
                    << error.toStdString();
            }
            return true;
        });
        ADD_FAILURE() << "the export went on after the session ended";
    } catch (const EDatabaseError& e) {
        message = e.Message().ToUtf8();
    }
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find(suite_->Database().reader.password.toStdString()), std::string::npos);
    EXPECT_EQ(FilesIn(folder.path()), QStringList()) << "a file was left behind";

    // The next export, on a connection opened again, writes every row.
    ReportSession next(MakeRun(suite_->Module(), sql, {{"P_ROWS", "1000"}}, def));
    EXPECT_EQ(SaveCsv(next, path), 1000);
    EXPECT_EQ(ReadFile(path).count('\n'), 1001);
    EXPECT_NE(ReportSessionId(suite_->Module()), id);
}

INSTANTIATE_TEST_SUITE_P(Paths, PgCsvFault,
                         ::testing::Values(FaultCase{"ServerText", ""},
                                           FaultCase{"DriverValues", ", CAST(NOW() AS TIMESTAMP) AS TS"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
