#include "data/PoolingProbe.h"
#include "data/DriverHandle.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <set>

namespace {
// Enough looks that a busy pool taking the released connection each time is unlikely, few
// enough that a connect costs a few milliseconds more.
constexpr int kRounds = 4;

struct ServerProcess {
    qint64 pid = 0;
    QString server;  // the server's start time: two servers of a host list may share a pid
    bool operator<(const ServerProcess& o) const { return pid != o.pid ? pid < o.pid : server < o.server; }
};

// The server process that runs this statement of the session, in an autocommit transaction
// of its own.
bool Which(QSqlDatabase& db, ServerProcess* out, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT pg_backend_pid(), CAST(pg_postmaster_start_time() AS TEXT)")) || !q.next()) {
        *error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("sem resposta a pg_backend_pid()");
        return false;
    }
    out->pid = q.value(0).toLongLong();
    out->server = q.value(1).toString();
    return true;
}

// The server process that the connection's start-up named, or 0 when the driver hides it.
qint64 StartupPid(QSqlDatabase& db)
{
    PGconn* conn = PgConnection(db);
    return conn ? PQbackendPID(conn) : 0;
}
}  // namespace

PoolingProbeResult ProbeTransactionPooling(QSqlDatabase& db, const SecondSession& second)
{
    PoolingProbeResult result;
    ServerProcess first;
    if (!Which(db, &first, &result.error))
        return result;
    // A pooler answers the start-up itself, with a process number of its own making.
    if (StartupPid(db) == first.pid)
        return result;
    result.pooler = true;
    std::set<ServerProcess> own{first};
    QSqlDatabase beside = second(&result.error);
    if (!beside.isOpen()) {
        if (result.error.isEmpty())
            result.error = QStringLiteral("a segunda sessão da verificação do pooler não abriu");
        return result;
    }
    for (int round = 0; round < kRounds && !result.perTransaction && result.error.isEmpty(); ++round) {
        ServerProcess mine;
        ServerProcess theirs;
        if (round > 0 && !Which(db, &mine, &result.error))
            break;
        if (round > 0)
            own.insert(mine);
        if (!Which(beside, &theirs, &result.error))
            break;
        result.perTransaction = own.size() > 1 || own.count(theirs) > 0;
    }
    return result;
}
