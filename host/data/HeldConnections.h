#pragma once
// Connections that a reading holds between its calls.
//
// A list read to its end may keep one statement running on its connection from one call to
// the next (PostgreSQL's rows streamed as the server makes them, data/PgCursor.h), so that
// reading in slices costs no more than reading at once. Meanwhile the connection can run
// nothing else: whoever is about to use it for another statement calls FreeConnection first,
// and the holder ends its statement cleanly (and goes on with a statement of its own at its
// next call). The data module does it whenever it hands its connection out, the reader before
// every reading, a read-only transaction before it begins or ends, and the layer before a
// connection closes. Per thread, as Qt's connections are.

class QSqlDatabase;

class ConnectionHolder {
public:
    virtual ~ConnectionHolder() = default;
    // Ends what runs on the connection, leaving it free; must not throw.
    virtual void LetGo() = 0;
};

// `holder` holds `db` until UnholdConnection or FreeConnection.
void HoldConnection(const QSqlDatabase& db, ConnectionHolder* holder);
// The holder no longer holds its connection (it ended its statement itself).
void UnholdConnection(ConnectionHolder* holder);
// Whoever holds `db` lets go of it.
void FreeConnection(const QSqlDatabase& db);
