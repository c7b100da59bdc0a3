#pragma once
// Whether a PostgreSQL session runs through a pooler that hands each transaction whichever
// server connection is free (PgBouncer's transaction or statement pooling).
//
// The client holds a read-only transaction for as long as a lookup list or a report preview
// reads its result, so in such a pool every open list pins a server connection and the
// other clerks' statements wait for one (docs/servers.md); the data module refuses it at
// connect. There is no question a pooler answers on an ordinary connection, so the probe
// looks for what cannot happen while each client session keeps one server session of its
// own (a server directly, or a pooler in session pooling):
//   - the session's statements run in two different server processes, or
//   - a second session, opened beside it for the probe, runs in the same server process.
// Either sign is proof; seeing neither is not proof of the opposite. A pooler that gives the
// next transaction the server connection released last (PgBouncer's default) shows the
// second sign at once on a quiet pool; on a busy one another client may take that
// connection in between, and the probe looks several times. A pooler that spreads
// transactions round robin over idle connections (server_round_robin) shows the first sign.
// A session whose server process is the one the connection's start-up named (libpq's
// PQbackendPID) goes through no pooler, and the probe stops there without a second session.

#include <QSqlDatabase>
#include <QString>

struct PoolingProbeResult {
    bool pooler = false;          // the start-up was answered by a pooler, not the server
    bool perTransaction = false;  // a sign was seen
    QString error;                // a probe statement or the second session failed
};

// `db` is an open PostgreSQL connection, idle; `cloneName` a free connection name for the
// second session, which is closed and removed before this returns.
PoolingProbeResult ProbeTransactionPooling(QSqlDatabase& db, const QString& cloneName);
