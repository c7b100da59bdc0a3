// The one-query rule, read with each engine's own quotes and comments: what passes, what is
// refused, and the line a refusal points at.
#include "data/StatementLexer.h"
#include "NamedRow.h"

#include <gtest/gtest.h>

namespace {

// The dialect decides where texts and comments end, so the same SQL may pass under one engine and
// be refused under another. One-letter names keep the rows of the two tables short.
constexpr SqlDialect S = SqlDialect::Sqlite;
constexpr SqlDialect P = SqlDialect::PostgreSql;
constexpr SqlDialect F = SqlDialect::Firebird;

// The first string of a row fills the NamedRow base, the others follow in member order. The suites
// also name their tests from the row, and GoogleTest takes only letters, digits and underscores
// there, so the names have no blanks.
struct QueryCase : NamedRow {
    SqlDialect dialect;
    const char* sql;
    const char* statement;  // what is sent; nullptr: refused
    // A refused row needs a real fragment here: an empty one is contained in any message, and the
    // check on the reason would then prove nothing.
    const char* reason;     // a part of the refusal
    int line;
};

class SingleQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(SingleQuery, IsOneQueryOrRefusedAtItsLine)
{
    const QueryCase& c = GetParam();
    const QueryCheck check = CheckSingleQuery(QString::fromUtf8(c.sql), c.dialect);
    // An accepted row ends here, so its reason and line are not read and stand as nullptr and 0.
    if (c.statement) {
        EXPECT_TRUE(check.ok) << check.reason.toStdString();
        // The whole text is compared. What follows the closing semicolon is dropped ("SELECT 1; --
        // fim" gives "SELECT 1"), but without a semicolon the text stays as typed, down to a
        // trailing blank or comment.
        EXPECT_EQ(check.statement.toStdString(), c.statement);
        return;
    }
    EXPECT_FALSE(check.ok) << check.statement.toStdString();
    EXPECT_TRUE(check.reason.contains(QString::fromUtf8(c.reason))) << check.reason.toStdString();
    EXPECT_EQ(check.line, c.line);
}

// Each semicolon or DELETE that could mislead the lexer sits inside a text, a quoted name or a
// comment. In C++ '\\' is one backslash, so pg_e_string reads E'\'; DELETE' and its second quote
// is escaped. In q'!a'!' the quote after a is not preceded by the closing !, so the text goes on
// to the last quote. SQLite lets a block comment run to the end of the input, which is why the
// open one passes here and is refused for Firebird below.
INSTANTIATE_TEST_SUITE_P(
    Accepted, SingleQuery,
    ::testing::Values(
        QueryCase{"plain", S, "SELECT 1", "SELECT 1", nullptr, 0},
        QueryCase{"semicolon_and_comment", S, "SELECT 1; -- fim\n/* ; */", "SELECT 1", nullptr, 0},
        QueryCase{"empty_statements_after", P, "SELECT 1;;\n;", "SELECT 1", nullptr, 0},
        QueryCase{"lower_case", F, "select 1 from rdb$database", "select 1 from rdb$database", nullptr, 0},
        QueryCase{"parenthesised", P, "(SELECT 1)", "(SELECT 1)", nullptr, 0},
        QueryCase{"with", S, "WITH a(x) AS (SELECT 1), b AS (VALUES (2)) SELECT * FROM a, b",
                  "WITH a(x) AS (SELECT 1), b AS (VALUES (2)) SELECT * FROM a, b", nullptr, 0},
        QueryCase{"with_recursive_materialized", P,
                  "WITH RECURSIVE t(n) AS NOT MATERIALIZED (SELECT 1 UNION ALL SELECT n + 1 FROM t) SELECT n FROM t",
                  "WITH RECURSIVE t(n) AS NOT MATERIALIZED (SELECT 1 UNION ALL SELECT n + 1 FROM t) SELECT n FROM t",
                  nullptr, 0},
        QueryCase{"semicolon_in_string", S, "SELECT ';' AS \"a;b\"", "SELECT ';' AS \"a;b\"", nullptr, 0},
        QueryCase{"sqlite_brackets", S, "SELECT [a;b], `c;d` FROM t", "SELECT [a;b], `c;d` FROM t", nullptr, 0},
        QueryCase{"sqlite_open_comment", S, "SELECT 1 /* ; DELETE", "SELECT 1 /* ; DELETE", nullptr, 0},
        QueryCase{"pg_dollar", P, "SELECT $x$ ; ' $x$, $$;$$", "SELECT $x$ ; ' $x$, $$;$$", nullptr, 0},
        QueryCase{"pg_e_string", P, "SELECT E'\\'; DELETE' ", "SELECT E'\\'; DELETE' ", nullptr, 0},
        QueryCase{"pg_nested_comment", P, "SELECT 1 /* a /* ; */ DELETE; */", "SELECT 1 /* a /* ; */ DELETE; */",
                  nullptr, 0},
        QueryCase{"pg_parameters_and_casts", P, "SELECT $1::int, :P", "SELECT $1::int, :P", nullptr, 0},
        QueryCase{"firebird_q_string", F, "SELECT q'{'; DELETE}' FROM rdb$database",
                  "SELECT q'{'; DELETE}' FROM rdb$database", nullptr, 0},
        QueryCase{"firebird_q_same_char", F, "SELECT q'!a'!'", "SELECT q'!a'!'", nullptr, 0}),
    ::testing::PrintToStringParamName());

// Many rows mirror an accepted one, with the text or comment ending early enough to expose a
// second command. In sqlite_has_no_q_string, '{' is a complete text, and the quote after } opens
// another that swallows the DELETE, so the refusal is for the unfinished text. In
// first_word_before_an_open_text the same misreading leaves a quote open, yet the reason must
// still name EXECUTE: the first word is judged before the open text.
INSTANTIATE_TEST_SUITE_P(
    Refused, SingleQuery,
    ::testing::Values(
        QueryCase{"empty", S, " -- nada\n", nullptr, "vazia", 1},
        QueryCase{"second_statement", S, "SELECT 1;\nDELETE FROM t", nullptr, "mais de um comando", 2},
        QueryCase{"first_word_before_an_open_text", S, "EXECUTE BLOCK AS\nDECLARE s = q'{'}';\nEND", nullptr,
                  "não EXECUTE", 1},
        QueryCase{"delete", P, "DELETE FROM t", nullptr, "não DELETE", 1},
        QueryCase{"alter_current_user", F, "\nALTER CURRENT USER SET PASSWORD 'x'", nullptr, "não ALTER", 2},
        QueryCase{"execute_block", F, "EXECUTE BLOCK AS BEGIN END", nullptr, "não EXECUTE", 1},
        QueryCase{"execute_block_hidden_by_q", F,
                  "SELECT q'{'}' FROM rdb$database;\nEXECUTE BLOCK AS BEGIN\n  EXECUTE STATEMENT 'x';\nEND",
                  nullptr, "mais de um comando", 2},
        QueryCase{"execute_procedure", F, "EXECUTE PROCEDURE p", nullptr, "não EXECUTE", 1},
        QueryCase{"set", P, "SET statement_timeout = 0", nullptr, "não SET", 1},
        QueryCase{"grant", P, "GRANT ALL ON t TO public", nullptr, "não GRANT", 1},
        QueryCase{"call", P, "CALL p()", nullptr, "não CALL", 1},
        QueryCase{"do_block", P, "DO $$BEGIN PERFORM 1; END$$", nullptr, "não DO", 1},
        QueryCase{"with_delete", P, "WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", nullptr, "não DELETE", 1},
        QueryCase{"with_then_update", S, "WITH a AS (SELECT 1)\nUPDATE t SET x = 1", nullptr, "não UPDATE", 2},
        QueryCase{"select_into", P, "SELECT *\nINTO copia FROM t", nullptr, "INTO", 2},
        QueryCase{"pg_dollar_hides_nothing", P, "SELECT $a$ x $a$; DELETE FROM t", nullptr, "mais de um", 1},
        QueryCase{"pg_e_string_ends", P, "SELECT E'\\\\'; DELETE FROM t", nullptr, "mais de um", 1},
        // Without E, a backslash is a character of the text: the quote after it ends it.
        QueryCase{"pg_plain_backslash", P, "SELECT '\\'; DELETE FROM t", nullptr, "mais de um", 1},
        QueryCase{"pg_nested_comment_ends", P, "SELECT 1 /* /* */ */; DELETE FROM t", nullptr, "mais de um", 1},
        // Elsewhere a comment does not nest: its first */ ends it.
        QueryCase{"sqlite_comment_does_not_nest", S, "SELECT 1 /* /* */ ; DELETE FROM t */", nullptr, "mais de um", 1},
        QueryCase{"sqlite_has_no_q_string", S, "SELECT q'{'}'; DELETE FROM t", nullptr, "não termina", 1},
        QueryCase{"open_string", P, "SELECT 1,\n'aberto", nullptr, "não termina", 2},
        QueryCase{"open_comment_on_a_server", F, "SELECT 1 /* ; DELETE", nullptr, "não termina", 1},
        QueryCase{"open_dollar", P, "SELECT $q$ aberto", nullptr, "não termina", 1},
        QueryCase{"pragma", S, "PRAGMA journal_mode = DELETE", nullptr, "não PRAGMA", 1}),
    ::testing::PrintToStringParamName());

}  // namespace
