#pragma once
// What the data module remembers of a server it cannot reach, from the first failure to the
// first connection that opens again.
//
// A clerk who meets a stopped server presses Tab again, and a hundred clerks on one server do
// so at once; each attempt used to open a connection, and each failure showed the engine's
// long message again. So the user is shown the engine's message once a fault (the lost
// session's or the first "could not open"), and every later use that fails in the same fault
// gives a short text of the module's own. What counts is that the user saw the message: a
// failure that its caller keeps to itself (a lookup of the report's header, a count that
// only goes missing) tells nobody, and the next failure shown is the engine's. While the
// fault lasts, a use tries to connect only after a wait that doubles from kFirstWaitMs to
// kLongestWaitMs (each wait a little longer or shorter at random, so that clients that lost
// their sessions together do not all try together); a use within the wait fails at once
// without asking the server. A restarted PostgreSQL takes about a second to accept sessions
// again and a restarted Firebird about two, and the longest wait keeps the first use after
// that within a few seconds of it.

#include <QtGlobal>

class ConnectionFault {
public:
    static constexpr qint64 kFirstWaitMs = 500;
    static constexpr qint64 kLongestWaitMs = 4000;

    // `spread` gives a factor in [0.75, 1.25] for each wait; the default draws it at random.
    explicit ConnectionFault(double (*spread)() = nullptr) : spread_(spread) {}

    bool Active() const { return active_; }
    // A session was lost. The next use tries at once: the server may have been restarted
    // already (or a pooler may have closed an idle session); a session lost in a fault
    // that goes on keeps the wait that runs.
    void SessionLost(qint64 nowMs);
    // A connection could not open: the wait before the next attempt grows.
    void OpenFailed(qint64 nowMs);
    // The user has been shown the engine's message of this fault.
    void Told();
    bool WasTold() const { return active_ && told_; }
    // Whether a use at `nowMs` may try to connect (always, outside a fault).
    bool MayTry(qint64 nowMs) const { return !active_ || nowMs >= retryAtMs_; }
    // How long until a use may try again; 0 when it may now.
    qint64 WaitLeftMs(qint64 nowMs) const { return MayTry(nowMs) ? 0 : retryAtMs_ - nowMs; }
    // A connection opened. True when that ended a fault.
    bool Cleared();

private:
    // True when a fault began now.
    bool Begin();
    double (*spread_)();
    bool active_ = false;
    bool told_ = false;
    qint64 retryAtMs_ = 0;
    qint64 waitMs_ = kFirstWaitMs;
};
