// A window of a Firebird statement's rows in the statement's own text: the clause goes after
// the text when its outermost level neither bounds, skips nor locks its rows, and nothing is
// offered otherwise (the caller reads the statement as written).

#include "data/FirebirdRows.h"
#include "NamedRow.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One row of the table, filled by position: the inner braces give the base its name, then come the
// statement, the window and the text awaited, so a reordered field shifts every row below.
struct Case : NamedRow {
    const char* sql;
    // Zero selects the short form, FETCH FIRST 200 ROWS ONLY; 512 with 256 rows must become OFFSET
    // 512 ROWS FETCH NEXT 256 ROWS ONLY.
    qint64 offset;
    // Without a value the window has no end: offset 199 then gives OFFSET 199 ROWS and no FETCH
    // part.
    std::optional<qint64> rows;
    const char* expected;  // nullptr: nothing offered
};

class Bounded : public ::testing::TestWithParam<Case> {};

TEST_P(Bounded, Text)
{
    const Case& c = GetParam();
    const std::optional<QString> out = FirebirdRows(QString::fromUtf8(c.sql), c.offset, c.rows);
    // Has to come before the comparison below, since a null pointer cannot be compared as text.
    if (!c.expected) {
        EXPECT_FALSE(out.has_value()) << out.value_or(QString()).toStdString();
        return;
    }
    // ASSERT rather than EXPECT: it leaves the test before an empty optional is dereferenced.
    ASSERT_TRUE(out.has_value());
    // The whole text is compared, line break included. The clause must start a line of its own, or
    // a statement ending in "-- the last line" would swallow it as part of the comment.
    EXPECT_EQ(out->toStdString(), c.expected);
}

// A bare ROWS at the outermost level is enough for a refusal, even as a column's alias, while
// "ROWS" in quotes or ROWS 3 inside a WITH's parentheses is not. The text is not trimmed: one that
// ends in a line break gets a second before the clause.
INSTANTIATE_TEST_SUITE_P(
    FirebirdRows, Bounded,
    ::testing::Values(
        Case{{"FirstPage"}, "SELECT A FROM T ORDER BY A", 0, 200, "SELECT A FROM T ORDER BY A\nFETCH FIRST 200 ROWS ONLY"},
        Case{{"AWindow"}, "SELECT A FROM T", 512, 256, "SELECT A FROM T\nOFFSET 512 ROWS FETCH NEXT 256 ROWS ONLY"},
        Case{{"TheRest"}, "SELECT A FROM T", 199, std::nullopt, "SELECT A FROM T\nOFFSET 199 ROWS"},
        Case{{"AfterALineComment"}, "SELECT A FROM T -- the last line", 0, 1,
             "SELECT A FROM T -- the last line\nFETCH FIRST 1 ROWS ONLY"},
        Case{{"UnnamedAndTwiceNamedColumns"}, "select count(*), a, a from t group by a", 0, 5,
             "select count(*), a, a from t group by a\nFETCH FIRST 5 ROWS ONLY"},
        Case{{"ACommonTableExpression"}, "WITH X AS (SELECT A FROM T ROWS 3) SELECT A FROM X", 0, 2,
             "WITH X AS (SELECT A FROM T ROWS 3) SELECT A FROM X\nFETCH FIRST 2 ROWS ONLY"},
        Case{{"BoundingWordsInsideParenthesesQuotesAndComments"},
             "SELECT SUBSTRING(A FROM 1 FOR 2), 'FIRST', \"ROWS\" /* FOR UPDATE */ FROM T -- ROWS\n", 0, 2,
             "SELECT SUBSTRING(A FROM 1 FOR 2), 'FIRST', \"ROWS\" /* FOR UPDATE */ FROM T -- ROWS\n\nFETCH FIRST 2 ROWS ONLY"},
        Case{{"ItsOwnFirst"}, "SELECT FIRST 10 A FROM T", 0, 200, nullptr},
        Case{{"ItsOwnSkip"}, "SELECT SKIP 10 A FROM T", 0, 200, nullptr},
        Case{{"ItsOwnRows"}, "SELECT A FROM T ORDER BY A ROWS 5", 0, 200, nullptr},
        Case{{"ItsOwnOffset"}, "select a from t offset 5 rows", 0, 200, nullptr},
        Case{{"ItsOwnFetch"}, "SELECT A FROM T FETCH FIRST 5 ROWS ONLY", 0, 200, nullptr},
        Case{{"ForUpdate"}, "SELECT A FROM T FOR UPDATE", 0, 200, nullptr},
        Case{{"WithLock"}, "SELECT A FROM T WITH LOCK", 0, 200, nullptr},
        Case{{"AColumnNamedLikeAClause"}, "SELECT A AS ROWS FROM T", 0, 200, nullptr},
        Case{{"NotASelect"}, "EXECUTE PROCEDURE P", 0, 200, nullptr},
        Case{{"AQuoteLeftOpen"}, "SELECT 'A FROM T", 0, 200, nullptr},
        Case{{"AParenthesisLeftOpen"}, "SELECT (A FROM T", 0, 200, nullptr},
        Case{{"ACommentLeftOpen"}, "SELECT A FROM T /* note", 0, 200, nullptr},
        Case{{"Empty"}, "", 0, 200, nullptr}),
    ::testing::PrintToStringParamName());

}  // namespace
