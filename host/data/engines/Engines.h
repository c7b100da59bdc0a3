#pragma once
// Each engine's way of reading (data/Reader.h chooses among them by the connection's driver).
//
// Every Open* returns a reading that is open, or one whose Error() says why it is not: the
// reader then hands the failure to the data module. Nothing is kept of a statement that
// failed to prepare. A reading lives on the thread of its connection.

#include "data/Reader.h"

#include <memory>

// SQLite through its C API on the handle of Qt's driver (data/engines/Sqlite.cpp). A check's
// statement is prepared once per connection and reused while the connection lives.
std::unique_ptr<RowReading> OpenSqliteReading(const QSqlDatabase& db, const ReadStatement& statement);
void ForgetSqliteStatements(const QSqlDatabase& db);

// PostgreSQL through libpq on the handle of Qt's driver (data/engines/PostgreSql.cpp). A
// check's statement is prepared once per session and then runs in one round trip.
std::unique_ptr<RowReading> OpenPgReading(const QSqlDatabase& db, const ReadStatement& statement);
void ForgetPgStatements(const QSqlDatabase& db);

// A check on Firebird through its C API on the attachment of Qt's driver
// (data/engines/Firebird.cpp): its statement prepared once per attachment and reused, each
// check in a read-only read-committed transaction of its own that ends with the check.
std::unique_ptr<RowReading> OpenFirebirdCheck(const QSqlDatabase& db, const ReadStatement& statement);
void ForgetFirebirdStatements(const QSqlDatabase& db);

// Any engine through Qt's driver, forward only (data/engines/QtDriver.cpp): Firebird's way but for a check,
// and PostgreSQL's for an export that libpq cannot prepare and describe. A reading of a user's
// statement runs inside an explicit read-only transaction where the engine has one.
std::unique_ptr<RowReading> OpenQtDriverReading(const QSqlDatabase& db, const ReadStatement& statement);

// A failed reading, for a failure found before anything could be asked of the engine.
std::unique_ptr<RowReading> FailedReading(const QSqlError& error);
