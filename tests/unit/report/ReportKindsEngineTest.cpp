// The preview's rows and totals on the engine under test, for each kind of value a report
// shows: the cache keeps the rows as its reading gave them and makes a value only when a
// page or a total reads it, and what it makes is what the pass gives row by row (the
// driver's value, its type and its null), shown as the report shows it: an integer past 2^53
// to its last digit, cents, a date, a text with accents, and nulls.

#include "EngineTestDb.h"
#include "ReportRuns.h"
#include "report/ReportFormat.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = ReportColumn::Kind;

QString Fixture()
{
    return QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/report/fixtures/report-kinds-%1.sql")
        .arg(QLatin1String(EngineName(EngineUnderTest())));
}

struct KindCase {
    const char* name;
    const char* field;
    Kind kind;
    bool total;
    std::vector<const char*> shown;  // the column's cell in each row, in the table's order
    const char* totalText;           // "" for a column without a total
};

std::string TypeName(const QVariant& v)
{
    const char* name = v.metaType().name();
    return name ? name : "(none)";
}

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportKinds : public ::testing::TestWithParam<KindCase> {
protected:
    static void SetUpTestSuite()
    {
        suite_ = std::make_unique<ConnectedTestDatabase>(QStringLiteral("report_kinds"), QStringList{Fixture()});
    }
    static void TearDownTestSuite() { suite_.reset(); }

    // The key, the case's column, and the key again after it: the cache reads every field.
    static ReportRun Run(const KindCase& c)
    {
        const ReportDefinition def = MakeDefinition(
            {Column("K", Kind::Number), Column(QLatin1String(c.field), c.kind, c.total), Column("K", Kind::Number)});
        return MakeRun(suite_->Module(), QStringLiteral("SELECT K, I8, N, D, T FROM KWZKINDS ORDER BY K"), {}, def);
    }

    static inline std::unique_ptr<ConnectedTestDatabase> suite_;
};

TEST_P(ReportKinds, RowsAndTotalsOfTheCacheAreThoseOfThePass)
{
    const KindCase& c = GetParam();
    const ReportRun run = Run(c);

    // The pass read row by row, the driver's values as they come, totalled as they come.
    std::vector<ReportRow> passRows;
    std::vector<ReportColumn> columns;
    {
        ReportPass pass(run, ReportPassShape::Pages);
        columns = pass.Columns();
        for (ReportRow row; pass.Next(row);)
            passRows.push_back(row);
    }
    ReportTotals passTotals(columns);
    for (const ReportRow& row : passRows)
        passTotals.Add(row);

    ReportSession session(run);
    ReportRowCache& cache = session.Cache();
    const std::vector<ReportRow> cached = cache.Rows(0, 50);
    cache.ReadToEnd();

    ASSERT_EQ(passRows.size(), c.shown.size()) << "the fixture's rows are missing";
    ASSERT_EQ(cached.size(), passRows.size());
    for (size_t r = 0; r < cached.size(); ++r) {
        ASSERT_EQ(cached[r].size(), 3u);
        for (size_t col = 0; col < 3; ++col) {
            const QVariant& got = cached[r][col];
            const QVariant& want = passRows[r][col];
            EXPECT_EQ(got.isNull(), want.isNull()) << "row " << r << " column " << col;
            EXPECT_EQ(TypeName(got), TypeName(want)) << "row " << r << " column " << col;
            EXPECT_EQ(got.toString().toStdString(), want.toString().toStdString()) << "row " << r << " column " << col;
        }
        EXPECT_EQ(FormatCell(columns[1], cached[r][1]).toStdString(), c.shown[r]) << "row " << r;
        EXPECT_EQ(cached[r][0].toLongLong(), static_cast<qlonglong>(r + 1));
        EXPECT_EQ(cached[r][2].toLongLong(), static_cast<qlonglong>(r + 1));
    }
    EXPECT_EQ(cache.Totals().Rows(), static_cast<qint64>(passRows.size()));
    EXPECT_EQ(cache.Totals().Text(1).toStdString(), passTotals.Text(1).toStdString());
    EXPECT_EQ(cache.Totals().Text(1).toStdString(), c.totalText);
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, ReportKinds,
    ::testing::Values(
        KindCase{"IntegerPast2To53", "I8", Kind::Number, true, {"9007199254740993", "", "1"}, "9007199254740994"},
        KindCase{"Numeric", "N", Kind::Money, true, {"1.234,56", "", "-0,06"}, "1.234,50"},
        KindCase{"Date", "D", Kind::Date, false, {"30/11/2026", "", "29/02/2000"}, ""},
        KindCase{"TextWithAccents", "T", Kind::Text, false, {"Ação São João", "", "Pais"}, ""}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

}  // namespace
