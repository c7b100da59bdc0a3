#pragma once
// The engine's own connection under an open QtSql connection, for what QtSql does not ask of
// it: SQLite's authorizer, fold function and interrupt; libpq's host of a host list that it
// reached, its cancel request and cursors; Firebird's cancel.

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <initializer_list>

#include <libpq-fe.h>

// The driver's handle as T when Qt names its type one of `names`; T{} when the connection is
// of another engine or not open. Qt names a handle as its driver declares it, which is not
// always the engine's own typedef, hence the list.
template <typename T>
T DriverHandle(const QSqlDatabase& db, std::initializer_list<const char*> names)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid())
        return T{};
    for (const char* name : names)
        if (qstrcmp(handle.typeName(), name) == 0)
            return *static_cast<const T*>(handle.constData());
    return T{};
}

// Qt's PostgreSQL driver hands the handle over under the struct's own name (pg_conn*), not
// libpq's typedef.
inline PGconn* PgConnection(const QSqlDatabase& db)
{
    return DriverHandle<PGconn*>(db, {"pg_conn*", "PGconn*"});
}

// SQLite's, as void* so that a caller needs no SQLite header.
inline void* SqliteConnection(const QSqlDatabase& db)
{
    return DriverHandle<void*>(db, {"sqlite3*"});
}

// Firebird's isc_db_handle, an unsigned int, which Qt names in more than one way.
inline unsigned FirebirdConnection(const QSqlDatabase& db)
{
    return DriverHandle<unsigned>(db, {"isc_db_handle", "uint", "unsigned int"});
}
