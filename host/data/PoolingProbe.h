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
//   - a second session of the same client beside it runs in the same server process.
// Either sign is proof; seeing neither is not proof of the opposite. A pooler that gives the
// next transaction the server connection released last (PgBouncer's default) shows the
// second sign at once on a quiet pool; on a busy one another client may take that
// connection in between, and the probe looks several times. A pooler that spreads
// transactions round robin over idle connections (server_round_robin) shows the first sign.
// A session whose server process is the one the connection's start-up named (libpq's
// PQbackendPID) goes through no pooler, and the probe stops there without a second session.
// Behind a pooler the second session is one the client holds anyway (the data module's
// report connection), so the probe opens no session of its own: in session pooling each
// client session is a server connection, and a probe's own would be a third per client for
// a moment at every connect.

#include <QSqlDatabase>
#include <QString>

#include <functional>

struct PoolingProbeResult {
    bool pooler = false;          // the start-up was answered by a pooler, not the server
    bool perTransaction = false;  // a sign was seen
    QString error;                // a probe statement or the second session failed
};

// The second session: an open connection to the same address as `db`, idle, or an invalid
// one with *error filled. Asked for only behind a pooler; the caller keeps it.
using SecondSession = std::function<QSqlDatabase(QString* error)>;

// `db` is an open PostgreSQL connection, idle.
PoolingProbeResult ProbeTransactionPooling(QSqlDatabase& db, const SecondSession& second);
