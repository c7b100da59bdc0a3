// The one-query rule's lexer against SQLite's own idea of where a statement ends: a text the
// rule takes as one query is never two statements to sqlite3_prepare, and the statement it
// sends is all SQLite prepares of it. Every dialect lexes every input without a fault, and
// on a server a text accepted once is accepted again as sent (with its ";").

#include "FuzzSupport.h"
#include "data/StatementLexer.h"

#include <sqlite3.h>

namespace {

sqlite3* Database()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open_v2(":memory:", &d, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(d, "CREATE TABLE t(a, b); CREATE TABLE EMPRESA(CDEMPRESA, NMEMPRESA);", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

// The statements SQLite finds in the text, as far as it can prepare them: -1 when one of
// them does not prepare (what follows it is then unknown).
int SqliteStatements(const QByteArray& utf8, int* firstEnd = nullptr)
{
    const char* at = utf8.constData();
    const char* const end = at + utf8.size();
    int count = 0;
    while (at < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(Database(), at, static_cast<int>(end - at), &stmt, &tail) != SQLITE_OK)
            return -1;
        if (!stmt)
            break;  // only blanks and comments were left
        sqlite3_finalize(stmt);
        if (count == 0 && firstEnd)
            *firstEnd = static_cast<int>(tail - utf8.constData());
        ++count;
        if (!tail || tail <= at)
            break;
        at = tail;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    for (SqlDialect d : {SqlDialect::PostgreSql, SqlDialect::Firebird})
        (void)CheckSingleQuery(text, d);
    const QueryCheck check = CheckSingleQuery(text, SqlDialect::Sqlite);
    if (!check.ok)
        return 0;
    const QByteArray utf8 = text.toUtf8();
    if (SqliteStatements(utf8) > 1)
        fuzz::Broken("one query to the rule is several statements to SQLite", text);
    if (SqliteStatements(check.statement.toUtf8()) > 1)
        fuzz::Broken("the statement sent is several statements to SQLite", check.statement);
    // Sent with a ";" on a line of its own (the text may end in a "--" comment), the same
    // statement: on a server, where nothing may be left open (SQLite lets a comment run to
    // the end, which would take the ";" in).
    const QueryCheck server = CheckSingleQuery(text, SqlDialect::PostgreSql);
    if (server.ok) {
        const QueryCheck again = CheckSingleQuery(server.statement + QStringLiteral("\n;"), SqlDialect::PostgreSql);
        if (!again.ok || again.statement != server.statement + QStringLiteral("\n"))
            fuzz::Broken("the statement sent is not accepted again", server.statement);
    }
    return 0;
}
