// The CSV's bytes for a fixture of every column kind and every awkward value (nulls, quotes,
// separators, line breaks, texts a spreadsheet would run as formulas in every column, accents
// and other scripts, numbers too large to hold), against golden files kept beside this test.
// The golden files are the exporter's output as released: any change of a byte fails here.

#include "ReportTestDb.h"
#include "report/ReportExportCsv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Columns without a declared type keep the storage class of each value (integer, real,
// text, blob, null), as the engine hands them to the driver.
const QStringList kFixture = {
    QStringLiteral("CREATE TABLE F (K INTEGER, TEXTO, NUMERO, FIXO, VALOR, DATA)"),
    // Plain values of each kind.
    QStringLiteral("INSERT INTO F VALUES (1, 'plain', 11001, 1234.5, 1234.56, '2026-11-30')"),
    QStringLiteral("INSERT INTO F VALUES (2, 'Alfa; Beta', -5, '0.0005', 1500, '2026-01-02 10:00:00')"),
    QStringLiteral("INSERT INTO F VALUES (3, 'say \"hi\"', 0, -1234.5678, '-0.005', '2026-01-02T10:00')"),
    QStringLiteral("INSERT INTO F VALUES (4, 'two' || char(10) || 'lines', 12.5, 0, 0.1 + 0.2, '30/11/2026')"),
    QStringLiteral("INSERT INTO F VALUES (5, 'cr' || char(13) || 'here', '12.50', '-0', 1.005, '2026-11-30' || char(10))"),
    // Nulls and empty texts in every column.
    QStringLiteral("INSERT INTO F VALUES (6, NULL, NULL, NULL, NULL, NULL)"),
    QStringLiteral("INSERT INTO F VALUES (7, '', '', '', '', '')"),
    // Texts a spreadsheet would take for a formula, in every column.
    QStringLiteral("INSERT INTO F VALUES (8, '=HYPERLINK(\"http://x\")', '=1+2', '=x', '=HYPERLINK(\"http://y\")', "
                   "'=2026')"),
    QStringLiteral("INSERT INTO F VALUES (9, '+1', '+1', '+x', '+1', '+2026-11-30')"),
    QStringLiteral("INSERT INTO F VALUES (10, '-abc', '-abc', '-', '-x', '-2026-11-30')"),
    QStringLiteral("INSERT INTO F VALUES (11, '@SUM(A1)', '@x', '@', '@x', '@2026-11-30')"),
    QStringLiteral("INSERT INTO F VALUES (12, char(9) || 'tab', char(9) || '1', char(9), char(9) || 'x', "
                   "char(9) || '2026-11-30')"),
    QStringLiteral("INSERT INTO F VALUES (13, char(13) || 'cr', char(13) || '1', char(13), char(13) || 'x', "
                   "char(13) || '2026-11-30')"),
    QStringLiteral("INSERT INTO F VALUES (14, '=a;b\"c' || char(10), '-1;2', '=\"', '@;', '=;' || char(10))"),
    // Accents and other scripts, in every column.
    QStringLiteral("INSERT INTO F VALUES (15, 'São José — ção ü 日本 😀', 'não', 'ç', 'R$ 1,00', 'março')"),
    QStringLiteral("INSERT INTO F VALUES (16, X'C3A36F', X'3132', X'2D31', X'31302E35', X'323032362D31312D3330')"),
    // Numbers of every storage class and size, and texts that only look like numbers.
    QStringLiteral("INSERT INTO F VALUES (17, 42, 9223372036854775807, 1e15, 1e12, 20261130)"),
    QStringLiteral("INSERT INTO F VALUES (18, 1.5, -9223372036854775808, -1e15, -1e12, 2026.5)"),
    QStringLiteral("INSERT INTO F VALUES (19, 1e20, ' 7 ', '.5', '5.', '2026-1-30')"),
    QStringLiteral("INSERT INTO F VALUES (20, 0.1 + 0.2, '1e5', '1,5', '60766.07', '2026-11-30x')"),
    QStringLiteral("INSERT INTO F VALUES (21, -0.0, '1234567890123456789012345678901', "
                   "'123456789012345678901234567890.5', '999999999999999999999999999999.9999995', ' 2026-11-30')"),
    QStringLiteral("INSERT INTO F VALUES (22, 1e999, 1e999, -1e999, -1e999, 1e999)"),
    QStringLiteral("INSERT INTO F VALUES (23, ' leading', 123456789.123456789, 0.0004999, -0.004, "
                   "'2026-11-30 x' || char(10) || 'y')"),
    QStringLiteral("INSERT INTO F VALUES (24, 'x', 999999999.9999999, 1e9, 1e9 + 0.005, '２０２６-11-30')"),
    QStringLiteral("INSERT INTO F VALUES (25, 'y', 'n/d', 'n/d', 'n/d', '2026-11-30 10:00' || char(13))"),
    QStringLiteral("INSERT INTO F VALUES (26, 'z', '1.2.3', '--1', '-0.0000001', '2026-11-30' || char(13) || "
                   "char(10))"),
    QStringLiteral("INSERT INTO F VALUES (27, 'w', 0.000001, 2.0005, 0.015, '2026-11-30 ' || char(10))"),
    QStringLiteral("INSERT INTO F VALUES (28, 'v', '0012', '00.100', '+0.5', '0000-00-00')"),
};

const QString kQuery = QStringLiteral("SELECT TEXTO, NUMERO, FIXO, VALOR, DATA FROM F ORDER BY K");

ReportDefinition EveryKind()
{
    ReportDefinition def = MakeDefinition({Column("TEXTO"), Column("NUMERO", ReportColumn::Kind::Number),
                                           Column("FIXO", ReportColumn::Kind::Number, true, 3),
                                           Column("VALOR", ReportColumn::Kind::Money, true),
                                           Column("DATA", ReportColumn::Kind::Date)});
    // Headings are written as they stand, quoted where they must be.
    def.columns[0].heading = QStringLiteral("Município; \"nome\"");
    def.columns[4].heading = QStringLiteral("=Emissão");
    return def;
}

QByteArray Golden(const QString& name)
{
    QFile f(QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/report/golden/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

struct GoldenCase {
    const char* name;
    bool withDefinition;  // without: the query's own columns, every one a text
    const char* file;
};

class CsvGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(CsvGolden, TheBytesAreThoseOfTheGoldenFile)
{
    ReportTestDatabase db(kFixture);
    ReportPass pass(MakeRun(db.Module(), kQuery, {}, GetParam().withDefinition ? std::optional(EveryKind()) : std::nullopt));
    QBuffer out;
    out.open(QIODevice::WriteOnly);

    EXPECT_EQ(WriteCsv(pass, out), kFixture.size() - 1);

    const QByteArray expected = Golden(QString::fromLatin1(GetParam().file));
    EXPECT_FALSE(expected.isEmpty()) << "golden file " << GetParam().file << " is missing";
    if (out.data() != expected) {
        // The whole output, to compare with the golden file line by line.
        const QString written = QDir::temp().filePath(QStringLiteral("kwz-") + QLatin1String(GetParam().file));
        QFile f(written);
        if (f.open(QIODevice::WriteOnly))
            f.write(out.data());
        ADD_FAILURE() << "the CSV differs from the golden file; written to " << written.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Fixture, CsvGolden,
                         ::testing::Values(GoldenCase{"EveryKind", true, "csv-every-kind.csv"},
                                           GoldenCase{"QueryColumns", false, "csv-query-columns.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
