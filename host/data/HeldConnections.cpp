#include "data/HeldConnections.h"

#include <QSqlDatabase>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Mostly empty, at most a list or two: a vector searched by the connection's name.
std::vector<std::pair<QString, ConnectionHolder*>>& Holders()
{
    thread_local std::vector<std::pair<QString, ConnectionHolder*>> holders;
    return holders;
}

}  // namespace

void HoldConnection(const QSqlDatabase& db, ConnectionHolder* holder)
{
    UnholdConnection(holder);
    Holders().emplace_back(db.connectionName(), holder);
}

void UnholdConnection(ConnectionHolder* holder)
{
    auto& holders = Holders();
    holders.erase(std::remove_if(holders.begin(), holders.end(), [holder](const auto& h) { return h.second == holder; }),
                  holders.end());
}

void FreeConnection(const QSqlDatabase& db)
{
    auto& holders = Holders();
    if (holders.empty())
        return;
    const QString name = db.connectionName();
    for (auto it = holders.begin(); it != holders.end(); ++it) {
        if (it->first != name)
            continue;
        // Out of the list before it lets go: what it runs to let go must not find it again.
        ConnectionHolder* holder = it->second;
        holders.erase(it);
        holder->LetGo();
        return;
    }
}
