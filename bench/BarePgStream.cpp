/*
 * Streams one statement straight through libpq on the connection that Qt already holds, decodes
 * each value to text and drops it, and returns the row count.
 */
#include "BarePgStream.h"

#include "toolkit/Exceptions.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

qint64 BarePgStream(const QSqlDatabase& db, const QString& sql)
{
    const QVariant handle = db.driver()->handle();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    // Single-row mode must be requested after sending and before the first PQgetResult.
    if (!conn || !PQsendQuery(conn, sql.toUtf8().constData()) || !PQsetSingleRowMode(conn))
        throw EDatabaseError(AnsiString::FromQString(QString::fromUtf8(conn ? PQerrorMessage(conn) : "no handle")));
    qint64 rows = 0;
    QString failure;
    while (PGresult* result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE) {
            for (int c = 0; c < PQnfields(result); ++c)
                (void)QString::fromUtf8(PQgetvalue(result, 0, c), PQgetlength(result, 0, c));
            ++rows;
        } else if (status != PGRES_TUPLES_OK) {
            // The message is kept, not thrown here, so that PQgetResult runs to null and the
            // connection can take another command.
            failure = QString::fromUtf8(PQresultErrorMessage(result));
        }
        PQclear(result);
    }
    if (!failure.isEmpty())
        throw EDatabaseError(AnsiString::FromQString(failure));
    return rows;
}
