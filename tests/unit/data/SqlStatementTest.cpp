// Named parameters: which `:NAME`s a statement has, the positional text the driver gets, and
// the values bound to its placeholders.

#include "data/SqlStatement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <map>

namespace {

// Follows a statement from its named text to bound values. The parse cases compare the names, the
// positional text and the placeholder order that ParseStatement returns; the bind tests hand such
// a result to PrepareStatement with a lookup from name to value, and run it on in-memory SQLite to
// see what arrived. The two halves depend on each other through the placeholder order, since the
// positional text no longer carries any names.
struct ParseCase {
    const char* label;
    const char* sql;
    // Each name once, in order of first appearance, however often the statement uses it.
    std::vector<std::string> names;
    const char* positional;
    // One entry per ? in the positional text, repeats included: "(:X IS NULL OR C = :X)" has the
    // single name X but the order X, X.
    std::vector<std::string> order;
};

class SqlStatementParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SqlStatementParse, FindsTheParametersOutsideLiteralsAndComments)
{
    const ParseCase& c = GetParam();
    const ParsedStatement parsed = ParseStatement(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.names, c.names);
    EXPECT_EQ(parsed.positionalSql.toStdString(), c.positional);
    EXPECT_EQ(parsed.placeholderOrder, c.order);
}

// Text in literals, quoted identifiers and comments must come through unchanged, and an unclosed
// comment runs to the end. In ":V::INTEGER" only the first colon starts a parameter, so the cast
// survives as "?::INTEGER"; ":1" is no parameter, because a digit cannot start a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlStatementParse,
    ::testing::Values(
        ParseCase{"none", "SELECT 1", {}, "SELECT 1", {}},
        ParseCase{"two", "WHERE A = :A AND B = :B_2", {"A", "B_2"}, "WHERE A = ? AND B = ?", {"A", "B_2"}},
        ParseCase{"repeated", "(:X IS NULL OR C = :X)", {"X"}, "(? IS NULL OR C = ?)", {"X", "X"}},
        ParseCase{"in a literal", "WHERE A = ':NO' AND B = :YES", {"YES"}, "WHERE A = ':NO' AND B = ?", {"YES"}},
        ParseCase{"doubled quote", "WHERE A = 'it'':NO' OR B = :YES", {"YES"}, "WHERE A = 'it'':NO' OR B = ?", {"YES"}},
        ParseCase{"quoted identifier",
                  "SELECT \":NO\" FROM T WHERE A = :Y",
                  {"Y"},
                  "SELECT \":NO\" FROM T WHERE A = ?",
                  {"Y"}},
        ParseCase{"line comment", "SELECT 1 -- :NO\nWHERE A = :Y", {"Y"}, "SELECT 1 -- :NO\nWHERE A = ?", {"Y"}},
        ParseCase{"block comment", "SELECT /* :NO */ :Y", {"Y"}, "SELECT /* :NO */ ?", {"Y"}},
        ParseCase{"unclosed comment", "SELECT :Y /* :NO", {"Y"}, "SELECT ? /* :NO", {"Y"}},
        ParseCase{"cast", "SELECT :V::INTEGER", {"V"}, "SELECT ?::INTEGER", {"V"}},
        ParseCase{"colon before a digit", "SELECT '10' || :1", {}, "SELECT '10' || :1", {}},
        ParseCase{"underscore first", "SELECT :_P", {"_P"}, "SELECT ?", {"_P"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores here, so "in a literal" becomes
        // "in_a_literal". Names must also be unique: two labels that differ only in punctuation
        // would clash. The cast is needed because isalnum is undefined for negative char values.
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Runs the statement on an in-memory SQLite database with these values and returns its one
// row as text, "NULL" for a null column.
std::vector<std::string> RunOne(const QString& sql, const std::map<std::string, std::optional<QString>>& values)
{
    // The named connection outlives the call, so later calls take it up again instead of adding a
    // second one under the same name.
    QSqlDatabase db = QSqlDatabase::contains("statement") ? QSqlDatabase::database("statement")
                                                          : QSqlDatabase::addDatabase("QSQLITE", "statement");
    db.setDatabaseName(":memory:");
    EXPECT_TRUE(db.open());
    const ParsedStatement parsed = ParseStatement(sql);
    QSqlQuery q(db);
    const bool prepared = PrepareStatement(q, parsed, [&](const std::string& name) -> std::optional<QString> {
        const auto it = values.find(name);
        // A name absent from the map and a name mapped to nullopt look the same to
        // PrepareStatement: both give no value.
        return it == values.end() ? std::nullopt : it->second;
    });
    EXPECT_TRUE(prepared);
    EXPECT_TRUE(q.exec());
    std::vector<std::string> out;
    // An empty vector means no row came back, which differs from a row with one null column,
    // {"NULL"}.
    if (!q.next())
        return out;
    for (int i = 0; i < q.record().count(); ++i)
        out.push_back(q.value(i).isNull() ? "NULL" : q.value(i).toString().toStdString());
    return out;
}

// In the first statement six columns come from five placeholders, in the order A, B, A, MISSING,
// Q; the quoted ':A' is returned as it stands. In the second, typeof would answer "integer" if 42
// were bound as a number.
TEST(SqlStatementBind, BindsEachPlaceholderToItsParameterAsTextOrNull)
{
    // The same name twice gets the same value; a null value and a missing one bind null; a
    // value that looks like SQL stays a value.
    EXPECT_EQ(RunOne("SELECT :A, :B, :A, :MISSING, ':A', :Q",
                     {{"A", QStringLiteral("1")}, {"B", std::nullopt}, {"Q", QStringLiteral("x' OR '1'='1")}}),
              (std::vector<std::string>{"1", "NULL", "1", "NULL", ":A", "x' OR '1'='1"}));
    // Values are bound as text.
    EXPECT_EQ(RunOne("SELECT typeof(:N)", {{"N", QStringLiteral("42")}}), (std::vector<std::string>{"text"}));
}

TEST(SqlStatementBind, TextBuiltAroundTheStatementKeepsItsPlaceholders)
{
    QSqlDatabase db = QSqlDatabase::contains("wrapped") ? QSqlDatabase::database("wrapped")
                                                        : QSqlDatabase::addDatabase("QSQLITE", "wrapped");
    db.setDatabaseName(":memory:");
    ASSERT_TRUE(db.open());
    const ParsedStatement parsed = ParseStatement("SELECT :V AS V UNION ALL SELECT 'z'");
    QSqlQuery q(db);
    // The wrapper adds no ? of its own, so the text still has exactly the one placeholder that
    // parsed lists. Of the rows "a" and "z", ORDER BY with LIMIT 1 keeps the bound "a"; a value
    // lost to null would sort first in SQLite and fail the check below.
    ASSERT_TRUE(PrepareStatement(q, parsed,
                                 QStringLiteral("SELECT * FROM (%1) ORDER BY V LIMIT 1").arg(parsed.positionalSql),
                                 [](const std::string&) { return std::optional<QString>(QStringLiteral("a")); }));
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("a"));
}

TEST(SqlStatementBind, ATextTheDriverRefusesIsReportedNotRun)
{
    QSqlDatabase db = QSqlDatabase::contains("refused") ? QSqlDatabase::database("refused")
                                                        : QSqlDatabase::addDatabase("QSQLITE", "refused");
    db.setDatabaseName(":memory:");
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // SQLite compiles the text while preparing it, so the misspelt SELEC fails here, before any
    // exec(), and the reason is left in the query's lastError().
    EXPECT_FALSE(PrepareStatement(q, ParseStatement("SELEC :X"), [](const std::string&) { return std::nullopt; }));
    EXPECT_FALSE(q.lastError().text().isEmpty());
}

}  // namespace
