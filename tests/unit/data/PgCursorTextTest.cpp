// The cursor's text for libpq: each positional placeholder numbered in order, and a "?" inside
// a quoted text, a quoted name or a comment left alone, since the values are bound by number.

#include "data/PgCursor.h"

#include <gtest/gtest.h>

namespace {

struct NumberedCase {
    const char* positional;
    const char* numbered;
};

TEST(PgCursorText, PlaceholdersAreNumberedAndNothingQuotedIsTouched)
{
    const NumberedCase cases[] = {
        {"SELECT ?", "SELECT $1"},
        {"A = ? AND B = ? OR C = ?", "A = $1 AND B = $2 OR C = $3"},
        {"X = '?' AND Y = ?", "X = '?' AND Y = $1"},
        {"X = 'it''s ?' AND Y = ?", "X = 'it''s ?' AND Y = $1"},
        {"SELECT \"odd?name\" FROM T WHERE A = ?", "SELECT \"odd?name\" FROM T WHERE A = $1"},
        {"SELECT 1 -- why?\nWHERE A = ?", "SELECT 1 -- why?\nWHERE A = $1"},
        {"SELECT /* ? */ ? FROM T", "SELECT /* ? */ $1 FROM T"},
        {"SELECT * FROM (\nSELECT ? AS V\n) KWZ_LIST WHERE (CAST(KWZ_LIST.V AS TEXT) ~ ?)",
         "SELECT * FROM (\nSELECT $1 AS V\n) KWZ_LIST WHERE (CAST(KWZ_LIST.V AS TEXT) ~ $2)"},
        {"SELECT 'unclosed ?", "SELECT 'unclosed ?"},
    };
    for (const NumberedCase& c : cases) {
        SCOPED_TRACE(c.positional);
        EXPECT_EQ(PgCursor::Numbered(QString::fromUtf8(c.positional)).toStdString(), c.numbered);
    }
}

}  // namespace
