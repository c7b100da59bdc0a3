#pragma once
// The tokens of an SQL text as each engine reads it, and the rule a statement of a report
// definition or a screen's query is held to: one query (SELECT, or WITH ... SELECT), nothing
// after it but a ";", blanks and comments.
//
// Each engine's own literal and comment forms are known, so a ";" or a keyword inside one of
// them is never taken for the statement's own:
//   - every engine: '...' with '' inside, "..." identifiers with "" inside, -- comments to the
//     end of the line, /* ... */ comments;
//   - SQLite: [...] and `...` identifiers; a /* comment left open runs to the end;
//   - PostgreSQL: E'...' strings with backslash escapes, $tag$ ... $tag$ and $$ ... $$ quotes,
//     /* */ comments nested in each other;
//   - Firebird: q'x...x' strings (x any character; (), [], {}, <> in pairs).

#include "data/SearchText.h"

#include <QString>
#include <vector>

struct SqlToken {
    enum class Kind {
        Word,        // a keyword or a plain identifier
        Quoted,      // a quoted identifier
        String,      // a text literal of any form
        Number,
        Parameter,   // ?, ?1, :NAME, $1
        Symbol,      // one character: ( ) , . + ...
        Semicolon,
    };
    Kind kind;
    qsizetype start;  // offset in the text
    qsizetype length;
};

struct SqlLexResult {
    std::vector<SqlToken> tokens;  // blanks and comments left out
    // When the text does not lex (a quote or comment left open where the engine refuses it):
    // why, and where.
    QString error;
    qsizetype errorAt = -1;
};

SqlLexResult LexSql(const QString& sql, SqlDialect dialect);

// The one query of an SQL text, or why it is not one.
struct QueryCheck {
    bool ok = false;
    QString statement;  // the text up to its ";" (or its end), when ok
    QString reason;     // when !ok: what is refused, in a sentence
    int line = 1;       // the line of the text (1 the first) the refusal points at
};

QueryCheck CheckSingleQuery(const QString& sql, SqlDialect dialect);

class QSqlDatabase;
// The dialect of a connection's engine (SQLite for anything else).
SqlDialect SqlDialectOf(const QSqlDatabase& db);
