#pragma once
// Reads a lookup list's first page off the window's thread, so that a search the engine must
// run over the whole register (one that finds nothing reads every row), or an order by a
// column that no index serves (the whole register sorted), never freezes the window, and a
// newer request stops the one running instead of waiting behind it.
//
// The reading has a thread and a connection of its own, a clone of the data module's (the
// same settings, read only in the same ways: SQLite's authorizer, PostgreSQL's read-only
// session and transaction, Firebird's reader). A newer Start interrupts the statement running
// on that connection through the engine: sqlite3_interrupt on SQLite, a cancel request
// (PQcancel) on PostgreSQL, fb_cancel_operation on Firebird. A superseded search is never
// delivered. The connection does not outlive its use: the thread closes it once it has been
// idle for a while (a server session costs the server a process on PostgreSQL, an attachment
// on Firebird), and the next Start opens it again; the destructor closes it at the latest.
// A stream (StartStream) hands its rows on in chunks as they come, for a list read to its end
// off the window's thread.

#include "data/Db.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class BackgroundSearch final {
public:
    using Done = std::function<void(TFirstPage page)>;
    using Failed = std::function<void(const QString& message)>;
    using Chunk = std::function<void(TFirstPage rows)>;

    // How long the connection stays open after a reading, for the next one (a word typed
    // key by key, the next order): several times what opening it costs
    // (bench/results/2027-01-02-bench.md, "Connections a client holds").
    static constexpr std::chrono::milliseconds kIdleClose{3000};

    explicit BackgroundSearch(std::chrono::milliseconds idleClose = kIdleClose);
    // Interrupts a search running and waits for the thread to end.
    ~BackgroundSearch();
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;

    // Reads the page on the search's connection, made (when there is none, or the last one
    // failed) with the settings of `db`, the data module's connection. `done` (or `failed`,
    // with the engine's message) runs later on the thread of `context`, unless a newer Start
    // or a Cancel came first, or the context is gone.
    void Start(const QSqlDatabase& db, TPageStatement statement, QObject* context, Done done, Failed failed);
    // Reads the statement as Start does, handing its rows on to `chunk` every `chunkRows` rows as
    // they come (on the thread of `context`), each chunk after the first beginning again with
    // the last row of the one before, as a list's rows read on begin with the last row held
    // (TADOIBQuery::AppendPage); the rows after the last chunk go to `done`. The reading waits
    // while a few chunks are still to be taken, so that a slow window holds no more than those.
    void StartStream(const QSqlDatabase& db, TPageStatement statement, int chunkRows, QObject* context, Chunk chunk,
                     Done done, Failed failed);
    // The search under way, if any, is interrupted and never delivered.
    void Cancel();
    // A search was started and has not been delivered or cancelled yet.
    bool Pending() const { return token_->wanted != 0; }
    // The connection is open now (for tests).
    bool Connected();

private:
    // What a connection is made of, copied on the window's thread: no QSqlDatabase crosses
    // to the search's thread, since the data module may remove its own meanwhile.
    struct Settings {
        QString driver, database, user, password, host, options;
        int port = -1;
    };
    struct Job {
        quint64 generation = 0;
        Settings settings;
        TPageStatement statement;
        QPointer<QObject> context;
        Done done;
        Failed failed;
        int chunkRows = 0;  // a stream's chunk; 0 for a page read whole
        Chunk chunk;
    };
    struct Outcome {
        std::optional<TFirstPage> page;
        QString error;
        bool chunksHanded = false;  // a stream handed some of its rows on already
    };
    void Loop();
    Outcome Read(const Job& job);
    // A stream's chunk handed to the window; false when the stream was superseded meanwhile.
    bool HandChunk(const Job& job, TFirstPage chunk);
    void Queue(Job job);
    bool Connect(const Settings& settings, QString* error);
    void Disconnect();
    // Under mutex_: stops the statement running on the search's connection.
    void InterruptLocked();
    // Interrupts a search that was superseded and is still running, again every little
    // while until it ends: an interrupt that reaches the engine between two of its calls
    // (Firebird's prepare, execute and fetch) stops nothing.
    void InterruptSuperseded(QPointer<QObject> context);
    bool Superseded(quint64 generation);
    void Deliver(const Job& job, Outcome outcome);

    QString name_;
    const std::chrono::milliseconds idleClose_;

    // Shared with the thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> next_;
    quint64 latest_ = 0;
    quint64 running_ = 0;
    quint64 interrupts_ = 0;
    int chunksWaiting_ = 0;  // a stream's chunks handed on and not taken yet
    bool stop_ = false;
    bool connected_ = false;
    // The running statement's connection, as each engine's interrupt takes it.
    void* sqlite_ = nullptr;
    void* pgCancel_ = nullptr;
    std::optional<unsigned> firebird_;

    // The window's thread only: the search whose result is wanted (0: none), kept apart so
    // that a delivery queued before this object went finds it gone.
    struct Token {
        quint64 wanted = 0;
        bool alive = true;
    };
    std::shared_ptr<Token> token_ = std::make_shared<Token>();

    // Last: the thread starts once everything it reads is there.
    std::thread thread_;
};
