#pragma once
// What keeps every statement of the client a reader, whatever its text, on each engine.
//
//   - SQLite: the file is opened read only, and each connection gets an authorizer that lets
//     a statement read and nothing else (no ATTACH, so no VACUUM INTO either; no PRAGMA, no
//     transaction control), and defensive mode.
//   - PostgreSQL: each statement runs inside an explicit read-only transaction
//     (ReadOnlyTransaction); once it has run a query such a transaction cannot be made
//     read-write, so a statement that turns the session's default off gains nothing.
//   - Firebird: Qt's driver takes no transaction parameters; the server's grants hold (a
//     SELECT-only user, checked by the data module when it connects).

#include "toolkit/Exceptions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "data/SearchText.h"

// Installs the SQLite authorizer and defensive mode on an open connection; throws
// EDatabaseError when the driver's handle cannot be had. Nothing on other engines.
void GuardConnection(QSqlDatabase& db);

// An explicit read-only transaction on a PostgreSQL connection for the statements run while it
// lives; nothing on other engines. Nested ones on one connection share the outer one, which
// alone begins it (BEGIN READ ONLY) and ends it (ROLLBACK: there is nothing to keep).
// Transactions are counted per connection: one still held when its connection is closed and
// opened again under the same name (after a lost server) ends nothing on the new one, which
// begins its own. Qt gives the copies of a removed connection a null driver and no name, so
// the old one finds nothing to end. The count is the thread's own, as Qt's connections are.
// The transaction could not begin: the engine's error, with its text as the message. A reader
// (data/Reader.h) hands it to the data module that serves the connection.
class ETransactionNotBegun : public EDatabaseError {
public:
    explicit ETransactionNotBegun(const QSqlError& error)
        : EDatabaseError(AnsiString::FromQString(error.text())), error_(error)
    {
    }
    const QSqlError& Error() const { return error_; }

private:
    QSqlError error_;
};

class ReadOnlyTransaction {
public:
    // Throws ETransactionNotBegun when the transaction cannot begin.
    explicit ReadOnlyTransaction(const QSqlDatabase& db);
    // The same, but an outermost one is only counted: the caller's first command on the
    // connection begins it, sending BeginText() ahead of its own in one round trip (a
    // PostgreSQL pipeline, data/PgCursor.h), and says so with Begun() once the server has
    // taken it. A server that refuses the BEGIN refuses what follows it in the pipeline too,
    // so nothing runs outside the transaction. Until Begun() a nested transaction begins it
    // itself, and the destructor ends only a transaction that was begun.
    struct BeginWithFirstCommand {};
    ReadOnlyTransaction(const QSqlDatabase& db, BeginWithFirstCommand);
    ~ReadOnlyTransaction();
    ReadOnlyTransaction(const ReadOnlyTransaction&) = delete;
    ReadOnlyTransaction& operator=(const ReadOnlyTransaction&) = delete;
    // True when the transaction ends with this one (no other holds it).
    bool Outermost() const;
    // The caller's first command is to begin the transaction; Begun() when it has.
    bool BeginPending() const;
    void Begun();
    static const char* BeginText() { return "BEGIN TRANSACTION READ ONLY"; }

private:
    void Count(const QSqlDatabase& db, bool beginNow);
    QSqlDatabase db_;
    bool counted_ = false;
};

// The connection of that name is being closed: the transactions counted on it end with it,
// and the next on a connection of that name begins anew. The data module calls it wherever
// it closes one.
void ForgetReadOnlyTransactions(const QString& connection);

// The one query of an SQL text (data/StatementLexer.h: SELECT, or WITH ... SELECT, read with
// the engine's own quotes and comments), without the `;` that may end it and what follows
// that (blanks and comments). Throws EDatabaseError naming the line of the text otherwise:
// nothing else is sent to the engine.
QString SingleStatement(const QString& sql, SqlDialect dialect);
