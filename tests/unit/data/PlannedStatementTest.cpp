// The statement the engine is given: `COLUMN = COALESCE(:P, COLUMN)` as a top-level
// conjunct of a WHERE becomes `COLUMN = :P` or `COLUMN IS NOT NULL`; every other text runs
// as written, and no value ever enters the text.

#include "data/PlannedStatement.h"
#include "NamedRow.h"

#include <QFile>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Rows are filled by position, the leading text going to the NamedRow base. The suite is
// instantiated without a name generator, so these names may contain blanks and commas.
struct Case : NamedRow {
    const char* sql;
    std::set<std::string> nulls;  // the parameters that are null; the others have a value
    const char* expected;         // nullptr: the same text
};

class Planned : public ::testing::TestWithParam<Case> {};

// Compares the whole text, so blanks, line breaks and letter case outside the replaced condition
// must survive exactly.
TEST_P(Planned, Text)
{
    const Case& c = GetParam();
    // Parameters are asked about by name without the colon: ":P_CD" in the text is looked up as
    // "P_CD".
    const auto isNull = [&](const std::string& name) { return c.nulls.count(name) > 0; };
    const QString sql = QString::fromUtf8(c.sql);
    const QString expected = c.expected ? QString::fromUtf8(c.expected) : sql;
    EXPECT_EQ(PlannedText(sql, isNull).toStdString(), expected.toStdString());
}

// Two conditions joined by AND, each decided by its own parameter, which gives the four
// combinations tried first below. With P_CD null, COALESCE(:P_CD, CDCLIENTE) is the column itself,
// and CDCLIENTE = CDCLIENTE holds for every row except those where the column is null. The
// replacement is therefore IS NOT NULL; dropping the condition would let those rows in.
const char* const kCheck = "SELECT A FROM T WHERE CDCLIENTE = COALESCE(:P_CD, CDCLIENTE)\n"
                           "   AND NRINSJURCLIE = COALESCE(:P_NR, NRINSJURCLIE)";

// The rows with nullptr mark where the rewrite must stop. Under NOT the two forms differ: for a
// null X, NOT X = X is unknown and drops the row, while NOT X IS NOT NULL is true and keeps it.
// The first AND after BETWEEN belongs to the range, so in "D BETWEEN :A AND X = ..." the
// comparison is no separate condition; once ":A AND :B" is complete, the next AND starts one. An
// OR at the same level blocks the rewrite even when it comes later, but one closed inside
// parentheses does not. Each SELECT of a UNION is treated on its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Planned,
    ::testing::Values(
        Case{"both values", kCheck, {}, "SELECT A FROM T WHERE CDCLIENTE = :P_CD\n   AND NRINSJURCLIE = :P_NR"},
        Case{"code null", kCheck, {"P_CD"}, "SELECT A FROM T WHERE CDCLIENTE IS NOT NULL\n   AND NRINSJURCLIE = :P_NR"},
        Case{"number null",
             kCheck,
             {"P_NR"},
             "SELECT A FROM T WHERE CDCLIENTE = :P_CD\n   AND NRINSJURCLIE IS NOT NULL"},
        Case{"both null",
             kCheck,
             {"P_CD", "P_NR"},
             "SELECT A FROM T WHERE CDCLIENTE IS NOT NULL\n   AND NRINSJURCLIE IS NOT NULL"},
        Case{"lower case, qualified, no blanks",
             "select * from t c where c.x=coalesce(:p,c.x) order by 1",
             {},
             "select * from t c where c.x = :p order by 1"},
        Case{"quoted names",
             "SELECT * FROM T WHERE \"Col\" = COALESCE(:P, \"Col\")",
             {"P"},
             "SELECT * FROM T WHERE \"Col\" IS NOT NULL"},
        Case{"quoted names differing in case are two columns",
             "SELECT * FROM T WHERE \"Col\" = COALESCE(:P, \"COL\")",
             {},
             nullptr},
        Case{"another column inside", "SELECT * FROM T WHERE X = COALESCE(:P, Y)", {}, nullptr},
        Case{"another qualifier", "SELECT * FROM T A, T B WHERE A.X = COALESCE(:P, B.X)", {}, nullptr},
        Case{"operands swapped", "SELECT * FROM T WHERE COALESCE(:P, X) = X", {}, nullptr},
        Case{"literal instead of the column", "SELECT * FROM T WHERE X = COALESCE(:P, 'X')", {}, nullptr},
        Case{"three arguments", "SELECT * FROM T WHERE X = COALESCE(:P, :Q, X)", {}, nullptr},
        Case{"other comparison", "SELECT * FROM T WHERE X >= COALESCE(:P, X)", {}, nullptr},
        Case{"beside an OR", "SELECT * FROM T WHERE X = COALESCE(:P, X) OR Y = 1", {}, nullptr},
        Case{"OR further on", "SELECT * FROM T WHERE Y = 1 AND X = COALESCE(:P, X) OR Z = 2", {}, nullptr},
        Case{"OR inside parentheses beside it",
             "SELECT * FROM T WHERE (Y = 1 OR Z = 2) AND X = COALESCE(:P, X)",
             {},
             "SELECT * FROM T WHERE (Y = 1 OR Z = 2) AND X = :P"},
        Case{"within parentheses", "SELECT * FROM T WHERE (X = COALESCE(:P, X))", {}, nullptr},
        Case{"negated", "SELECT * FROM T WHERE NOT X = COALESCE(:P, X)", {}, nullptr},
        Case{"followed by COLLATE", "SELECT * FROM T WHERE X = COALESCE(:P, X) COLLATE NOCASE", {}, nullptr},
        Case{"after a BETWEEN", "SELECT * FROM T WHERE D BETWEEN :A AND X = COALESCE(:P, X)", {}, nullptr},
        Case{"BETWEEN closed before it",
             "SELECT * FROM T WHERE D BETWEEN :A AND :B AND X = COALESCE(:P, X)",
             {"P"},
             "SELECT * FROM T WHERE D BETWEEN :A AND :B AND X IS NOT NULL"},
        Case{"AND inside a CASE",
             "SELECT * FROM T WHERE CASE WHEN A = 1 AND X = COALESCE(:P, X) THEN 1 END = 1",
             {},
             nullptr},
        Case{"comment inside", "SELECT * FROM T WHERE X = /* own */ COALESCE(:P, X)", {}, nullptr},
        Case{"inside a literal", "SELECT 'WHERE X = COALESCE(:P, X)' FROM T", {}, nullptr},
        Case{"inside a comment", "SELECT * FROM T -- WHERE X = COALESCE(:P, X)\n", {}, nullptr},
        Case{"in a subquery's WHERE",
             "SELECT * FROM T WHERE Y IN (SELECT Y FROM U WHERE X = COALESCE(:P, X))",
             {},
             nullptr},
        Case{"in a select list", "SELECT X = COALESCE(:P, X) FROM T", {}, nullptr},
        Case{"in a HAVING", "SELECT X FROM T GROUP BY X HAVING X = COALESCE(:P, X)", {}, nullptr},
        Case{"each SELECT of a UNION",
             "SELECT X FROM T WHERE X = COALESCE(:P, X) UNION SELECT X FROM U WHERE X = COALESCE(:Q, X)",
             {"Q"},
             "SELECT X FROM T WHERE X = :P UNION SELECT X FROM U WHERE X IS NOT NULL"},
        Case{"clause ends at ORDER BY",
             "SELECT X FROM T WHERE X = COALESCE(:P, X) ORDER BY X",
             {"P"},
             "SELECT X FROM T WHERE X IS NOT NULL ORDER BY X"},
        Case{"Firebird PLAN after it",
             "SELECT X FROM T WHERE X = COALESCE(:P, X) PLAN (T NATURAL)",
             {},
             "SELECT X FROM T WHERE X = :P PLAN (T NATURAL)"},
        Case{"the optional-filter form with a blank",
             "SELECT * FROM T WHERE (COALESCE(:P, '') = '' OR X = :P)",
             {},
             nullptr},
        Case{"no WHERE", "SELECT X FROM T ORDER BY X", {}, nullptr},
        Case{"unterminated literal",
             "SELECT * FROM T WHERE X = COALESCE(:P, X) AND Y = 'abc",
             {},
             "SELECT * FROM T WHERE X = :P AND Y = 'abc"},
        Case{"a number is not a column", "SELECT * FROM T WHERE 1 = COALESCE(:P, 1)", {}, nullptr},
        Case{"NULL is not a column", "SELECT * FROM T WHERE NULL = COALESCE(:P, NULL)", {}, nullptr}));

// The report definitions and the screen's statements hold COALESCE in other forms (names
// beside codes, optional filters on a blank): none of those may change.
TEST(PlannedStatement, ReportDefinitionRunsAsWritten)
{
    // The whole report file goes through the planner as one text, without first extracting its
    // statements, so everything around the SQL must come back unchanged too.
    QFile file(QStringLiteral(KWZ_SOURCE_DIR "/reports/KWZ360-conhecimentos.kwzrpt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Guards against an empty proof: a file that no longer held this COALESCE form would pass the
    // comparison below without testing it.
    ASSERT_TRUE(text.contains(QStringLiteral("COALESCE(:P_CDREMETENTECLI, '') = ''")));
    // Both answers are tried because a null parameter and one with a value lead to different
    // replacements; neither may touch this text.
    for (bool null : {false, true})
        EXPECT_EQ(PlannedText(text, [&](const std::string&) { return null; }), text);
}

}  // namespace
