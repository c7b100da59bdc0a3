/*
 * Keeps statements from writing, in a different way per engine. On SQLite, GuardConnection
 * installs an authorizer and defensive mode once, on the open connection. On PostgreSQL,
 * ReadOnlyTransaction objects share one entry per connection name in a per-thread table:
 * constructors count up, destructors count down, and the last one out rolls back. An entry is
 * matched by name and by driver pointer, so a holder left from an earlier driver does not touch a
 * newer count. SingleStatement is a separate check on the text itself.
 */
#include "data/ReadOnlyGuard.h"
#include "data/HeldConnections.h"
#include "data/DataModule.h"
#include "data/DriverHandle.h"
#include "data/StatementLexer.h"
#include "toolkit/Exceptions.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

// SQLite calls this while it compiles a statement, once for each action the statement needs. One
// denied action makes the whole prepare fail, so an INSERT is refused before it runs. The list
// names what is allowed, so an action code unknown here is denied too.
int AllowReadingOnly(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    default: return SQLITE_DENY;
    }
}

// Open read-only transactions per PostgreSQL connection, by connection name, with the driver
// that began them.
struct Depth {
    // Only compared, not followed, so a pointer to a driver already gone does no harm here.
    const QSqlDriver* driver = nullptr;
    int count = 0;
    bool begun = false;  // the server has taken the BEGIN
};
QHash<QString, Depth>& Depths()
{
    thread_local QHash<QString, Depth> depths;
    return depths;
}

}  // namespace

void GuardConnection(QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return;
    auto* sqlite = static_cast<sqlite3*>(SqliteConnection(db));
    if (!sqlite)
        throw EDatabaseError(AnsiString::FromQString(
            QStringLiteral("O acesso só de leitura à base SQLite não pôde ser garantido (sem o handle do driver).")));
    int defensive = 0;
    // SQLite writes the setting now in force into the last argument, so both the return code and
    // that value are tested. A failure of either step throws, and the connection is not used half
    // guarded.
    if (sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK || defensive != 1 ||
        sqlite3_set_authorizer(sqlite, AllowReadingOnly, nullptr) != SQLITE_OK)
        throw EDatabaseError(
            AnsiString::FromQString(QStringLiteral("O acesso só de leitura à base SQLite não pôde ser garantido: %1")
                                        .arg(QString::fromUtf8(sqlite3_errmsg(sqlite)))));
}

ReadOnlyTransaction::ReadOnlyTransaction(const QSqlDatabase& db)
{
    Count(db, true);
}

ReadOnlyTransaction::ReadOnlyTransaction(const QSqlDatabase& db, BeginWithFirstCommand)
{
    Count(db, false);
}

void ReadOnlyTransaction::Count(const QSqlDatabase& db, bool beginNow)
{
    if (db.driverName() != QLatin1String("QPSQL"))
        return;
    // Creates an empty entry when the name is new, which is why a failed BEGIN has to remove it
    // again.
    Depth& depth = Depths()[db.connectionName()];
    // A count left by a connection since closed belongs to its holders, not to this one.
    if (depth.driver != db.driver())
        depth = Depth{db.driver(), 0, false};
    // An outer one whose first command has not begun it yet is begun here, before anything
    // else runs on the connection.
    if (!depth.begun && (beginNow || depth.count > 0)) {
        // A reading may still hold the connection between its calls; it has to let go before BEGIN
        // can run there.
        FreeConnection(db);
        QSqlQuery begin(db);
        if (!begin.exec(QString::fromLatin1(BeginText()))) {
            if (depth.count == 0)
                Depths().remove(db.connectionName());
            // A session lost shows first here: the reader hands it to the data module that
            // serves the connection, for the next use.
            throw ETransactionNotBegun(begin.lastError());
        }
        // Set before the count goes up, so a BEGIN that throws leaves the count as it was and this
        // object uncounted. Example: an outer object that defers its BEGIN leaves count 1, not
        // begun; a nested one then sends BEGIN and makes it 2. The nested destructor brings it
        // back to 1, and the outer one reaches 0 and rolls back.
        depth.begun = true;
    }
    ++depth.count;
    db_ = db;
    counted_ = true;
}

bool ReadOnlyTransaction::BeginPending() const
{
    if (!counted_)
        return false;
    // A lookup that does not insert: asking about a forgotten connection must not create an entry
    // for it.
    const auto it = Depths().constFind(db_.connectionName());
    return it != Depths().constEnd() && it->driver == db_.driver() && !it->begun;
}

void ReadOnlyTransaction::Begun()
{
    if (!counted_)
        return;
    auto it = Depths().find(db_.connectionName());
    if (it != Depths().end() && it->driver == db_.driver())
        it->begun = true;
}

void ForgetReadOnlyTransactions(const QString& connection)
{
    Depths().remove(connection);
}

bool ReadOnlyTransaction::Outermost() const
{
    if (!counted_)
        return false;
    const auto it = Depths().constFind(db_.connectionName());
    return it != Depths().constEnd() && it->driver == db_.driver() && it->count == 1;
}

ReadOnlyTransaction::~ReadOnlyTransaction()
{
    if (!counted_)
        return;
    auto it = Depths().find(db_.connectionName());
    if (it == Depths().end() || it->driver != db_.driver())
        return;
    if (--it->count > 0)
        return;
    // Copied first, since erasing the entry invalidates the iterator.
    const bool begun = it->begun;
    Depths().erase(it);
    // A transaction counted but not begun has nothing on the server to roll back.
    if (begun && db_.isOpen()) {
        FreeConnection(db_);
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    }
}

QString SingleStatement(const QString& sql, SqlDialect dialect)
{
    // The caller gets the statement as the lexer cut it out, not the text it passed in.
    const QueryCheck check = CheckSingleQuery(sql, dialect);
    if (!check.ok)
        throw EDatabaseError(AnsiString::FromQString(
            QStringLiteral("A consulta não é aceita (linha %1): %2.").arg(check.line).arg(check.reason)));
    return check.statement;
}
