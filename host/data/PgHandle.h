#pragma once
// libpq's connection under an open QPSQL connection, for what QtSql does not ask it: the
// host of a host list that it reached, the server process its start-up named.

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

// Null when the connection is not PostgreSQL's or not open. Qt's driver hands the handle
// over under the struct's own name (pg_conn*), not libpq's typedef.
inline PGconn* PgConnection(const QSqlDatabase& db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}
