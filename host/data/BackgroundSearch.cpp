/*
 * Runs one search at a time on a worker thread with a database connection of its own, and posts
 * the results to the context object's thread. Queue gives a job its generation, puts it in next_
 * and interrupts the running one; Loop takes it, Read fetches its rows, and HandChunk and Deliver
 * post them. Generations, counts and engine handles are shared under mutex_. A job counts only
 * while its generation equals latest_; the shared token tells a posted call whether the object
 * still lives and which generation is wanted.
 */
#include "data/BackgroundSearch.h"
#include "data/DriverHandle.h"
#include "data/ReadOnlyGuard.h"
#include "data/SearchText.h"
#include "toolkit/Exceptions.h"

#include <QSqlDriver>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <utility>

#include <dlfcn.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// How often a superseded search that still runs is interrupted again.
constexpr int kInterruptAgainMs = 40;

// A stream reads on while no more than this many of its chunks wait for the window.
constexpr int kChunksAhead = 4;

// Firebird's client library is the one Qt's driver loaded (as its own dependency, so its
// symbols are not global); its cancel entry is looked up there rather than linked, so that
// the client needs no Firebird headers to build.
using FbStatus = intptr_t;
using FbCancel = FbStatus (*)(FbStatus* status, unsigned* db, unsigned short option);
constexpr unsigned short kFbCancelRaise = 3;

FbCancel FirebirdCancel()
{
    // Looked up once and kept, a null result too. The call comes from InterruptLocked once
    // firebird_ is set, so the driver's library is in the process by then; RTLD_NOLOAD never loads
    // a second one.
    static const FbCancel cancel = [] {
        for (const char* name : {"libfbclient.so.2", "libfbclient.so"})
            if (void* library = dlopen(name, RTLD_NOW | RTLD_NOLOAD))
                return reinterpret_cast<FbCancel>(dlsym(library, "fb_cancel_operation"));
        return FbCancel{};
    }();
    return cancel;
}

}  // namespace

// The thread starts among the initialisers and may enter Loop at once. Members are initialised in
// the order of their declaration, so those that Loop uses must be declared before thread_.
BackgroundSearch::BackgroundSearch(std::chrono::milliseconds idleClose)
    : name_(QStringLiteral("kwz-search-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      idleClose_(idleClose),
      thread_([this] { Loop(); })
{
}

BackgroundSearch::~BackgroundSearch()
{
    // Posted calls that come after this return before they touch the object.
    token_->alive = false;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        next_.reset();
        // Makes the running search superseded, so that its reading ends and join does not wait for
        // all its rows.
        ++latest_;
        InterruptLocked();
    }
    wake_.notify_all();
    thread_.join();
}

void BackgroundSearch::Start(const QSqlDatabase& db, TPageStatement statement, QObject* context, Done done,
                             Failed failed)
{
    // Only the settings are copied, since a Qt connection belongs to the thread that made it;
    // Connect builds the worker's own from them.
    const Settings settings{db.driverName(), db.databaseName(), db.userName(), db.password(),
                            db.hostName(),   db.connectOptions(), db.port()};
    Queue(Job{0, settings, std::move(statement), context, std::move(done), std::move(failed)});
}

void BackgroundSearch::StartStream(const QSqlDatabase& db, TPageStatement statement, int chunkRows,
                                   QObject* context, Chunk chunk, Done done, Failed failed)
{
    const Settings settings{db.driverName(), db.databaseName(), db.userName(), db.password(),
                            db.hostName(),   db.connectOptions(), db.port()};
    // Read takes a chunk size of 0 as no streaming, so 0 is raised to 1.
    Queue(Job{0, settings, std::move(statement), context, std::move(done), std::move(failed), std::max(chunkRows, 1),
              std::move(chunk)});
}

// There is one waiting place: if 5 runs and 6 and 7 arrive, 7 replaces 6, and neither callback of
// 6 is called.
void BackgroundSearch::Queue(Job job)
{
    // Copied first, because job is moved away below.
    const QPointer<QObject> context = job.context;
    {
        std::lock_guard lock(mutex_);
        job.generation = ++latest_;
        InterruptLocked();
        token_->wanted = job.generation;
        next_ = std::move(job);
    }
    wake_.notify_all();
    InterruptSuperseded(context);
}

// An interrupt that falls between two engine calls may have no effect, so it is repeated by timer
// until the superseded search has ended. The timer belongs to context and goes with it.
void BackgroundSearch::InterruptSuperseded(QPointer<QObject> context)
{
    if (!context)
        return;
    const std::shared_ptr<Token> token = token_;
    QTimer::singleShot(kInterruptAgainMs, context.data(), [this, token, context] {
        if (!token->alive)
            return;
        bool again = false;
        {
            std::lock_guard lock(mutex_);
            again = running_ != 0 && running_ != latest_;
            if (again)
                InterruptLocked();
        }
        if (again)
            InterruptSuperseded(context);
    });
}

bool BackgroundSearch::Superseded(quint64 generation)
{
    std::lock_guard lock(mutex_);
    return generation != latest_ || stop_;
}

void BackgroundSearch::Cancel()
{
    {
        std::lock_guard lock(mutex_);
        // No generation is 0, so results already posted are dropped as well, and neither done nor
        // failed is called.
        token_->wanted = 0;
        next_.reset();
        ++latest_;
        InterruptLocked();
    }
    // A stream waiting for its chunks to be taken gives up.
    wake_.notify_all();
}

// The caller holds mutex_. Connect and Disconnect change the handles under the same lock, so none
// is freed while it is in use here.
void BackgroundSearch::InterruptLocked()
{
    if (!running_)
        return;
    ++interrupts_;
    if (sqlite_)
        sqlite3_interrupt(static_cast<sqlite3*>(sqlite_));
    // This object was taken when the connection was made, and lets a thread other than the
    // connection's ask the server to stop.
    if (pgCancel_) {
        char why[256];
        PQcancel(static_cast<PGcancel*>(pgCancel_), why, sizeof why);
    }
    if (firebird_) {
        if (const FbCancel cancel = FirebirdCancel()) {
            FbStatus status[20] = {};
            // The cancel call takes the handle's address, so it gets a local copy.
            unsigned handle = *firebird_;
            cancel(status, &handle, kFbCancelRaise);
        }
    }
}

void BackgroundSearch::Loop()
{
    for (;;) {
        Job job;
        quint64 interruptsBefore = 0;
        {
            std::unique_lock lock(mutex_);
            const auto wanted = [this] { return stop_ || next_.has_value(); };
            // Without a connection there is nothing to close, and the thread sleeps with no time
            // limit in the wait below.
            if (connected_ && !wake_.wait_for(lock, idleClose_, wanted)) {
                // Idle long enough: the server session goes until the next reading.
                lock.unlock();
                // Disconnect takes mutex_ itself, hence the unlock. A job queued meanwhile is not
                // missed, as the wait below tests the condition before it sleeps.
                Disconnect();
                lock.lock();
            }
            wake_.wait(lock, wanted);
            if (stop_)
                break;
            job = std::move(*next_);
            next_.reset();
            // Set under the lock that took the job, so a newer search finds either a waiting job
            // to replace or a running one to interrupt.
            running_ = job.generation;
            interruptsBefore = interrupts_;
            // Chunks of an earlier stream may still be on their way; the count starts anew without
            // them.
            chunksWaiting_ = 0;
        }
        Outcome outcome = Read(job);
        bool again = false;
        {
            std::lock_guard lock(mutex_);
            running_ = 0;
            // A cancel request meant for the search before may reach the server late and
            // stop this one: it is read once more.
            again = !outcome.page && !outcome.chunksHanded && job.generation == latest_ &&
                    interrupts_ != interruptsBefore;
            if (again)
                running_ = job.generation;
        }
        if (again) {
            outcome = Read(job);
            std::lock_guard lock(mutex_);
            running_ = 0;
        }
        {
            std::lock_guard lock(mutex_);
            // A superseded job ends silently, with neither done nor failed.
            if (job.generation != latest_)
                continue;
        }
        Deliver(job, std::move(outcome));
    }
    Disconnect();
}

void BackgroundSearch::Deliver(const Job& job, Outcome outcome)
{
    if (!job.context)
        return;
    // The posted call holds the token and not this, so it can run after the object is gone.
    const std::shared_ptr<Token> token = token_;
    const quint64 generation = job.generation;
    QMetaObject::invokeMethod(
        job.context.data(),
        [token, generation, done = job.done, failed = job.failed, outcome = std::move(outcome)]() mutable {
            // Checked again here, because another search may have started between the posting and
            // this call.
            if (!token->alive || token->wanted != generation)
                return;
            // Cleared before the callbacks: done may start the next search, which sets wanted
            // anew, and clearing it afterwards would drop that search's result.
            token->wanted = 0;
            if (outcome.page)
                done(std::move(*outcome.page));
            else
                failed(outcome.error);
        },
        Qt::QueuedConnection);
}

// Runs on the worker thread. On false the connection may be half made under its name, and Read
// calls Disconnect to remove it.
bool BackgroundSearch::Connect(const Settings& settings, QString* error)
{
    // An open connection is used as it is; the settings are read only when one is made.
    if (QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen())
        return true;
    Disconnect();
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, name_);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setConnectOptions(settings.options);
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    try {
        GuardConnection(db);
    } catch (const Exception& e) {
        *error = e.Message().ToQString();
        return false;
    }
    // From here an interrupt can reach the connection, so the handles are set under the lock.
    std::lock_guard lock(mutex_);
    connected_ = true;
    if (settings.driver == QLatin1String("QSQLITE")) {
        sqlite_ = SqliteConnection(db);
        RegisterSqliteFold(sqlite_);
    } else if (settings.driver == QLatin1String("QPSQL")) {
        if (PGconn* conn = PgConnection(db))
            pgCancel_ = PQgetCancel(conn);
    } else if (settings.driver == QLatin1String("QIBASE")) {
        if (const unsigned handle = FirebirdConnection(db))
            firebird_ = handle;
    }
    return true;
}

bool BackgroundSearch::Connected()
{
    std::lock_guard lock(mutex_);
    return connected_;
}

// Can be called with nothing connected. The handles are cleared before the connection closes, so
// that an interrupt cannot reach a closed one.
void BackgroundSearch::Disconnect()
{
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
        sqlite_ = nullptr;
        if (pgCancel_)
            PQfreeCancel(static_cast<PGcancel*>(pgCancel_));
        pgCancel_ = nullptr;
        firebird_.reset();
    }
    if (!QSqlDatabase::contains(name_))
        return;
    ForgetReadOnlyTransactions(name_);
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

// Posts one chunk and holds the reading back while the window lags. With kChunksAhead at 4, the
// fourth untaken chunk makes the worker sleep until one is taken and the count falls to 3. The
// query and its transaction stay open meanwhile. False tells Read to stop.
bool BackgroundSearch::HandChunk(const Job& job, TFirstPage chunk)
{
    {
        std::lock_guard lock(mutex_);
        // Counted before the posting, so the posted call cannot lower the count first.
        ++chunksWaiting_;
    }
    if (job.context) {
        const std::shared_ptr<Token> token = token_;
        const quint64 generation = job.generation;
        QMetaObject::invokeMethod(
            job.context.data(),
            [this, token, generation, take = job.chunk, chunk = std::move(chunk)]() mutable {
                if (!token->alive)
                    return;
                {
                    // A chunk of a stream superseded since may come after the next one started.
                    std::lock_guard lock(mutex_);
                    chunksWaiting_ = std::max(0, chunksWaiting_ - 1);
                }
                wake_.notify_all();
                // The lock is released by now, because take may start another search, which locks
                // mutex_. Unlike in Deliver, wanted is kept, since more chunks and the last page
                // follow.
                if (token->wanted == generation)
                    take(std::move(chunk));
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] {
        return chunksWaiting_ < kChunksAhead || job.generation != latest_ || stop_ || !job.context;
    });
    return job.generation == latest_ && !stop_;
}

// Returns either a page or an error text. For a stream, the page holds just the rows after the
// last chunk handed over, beginning with that chunk's last row.
BackgroundSearch::Outcome BackgroundSearch::Read(const Job& job)
{
    const Settings& settings = job.settings;
    const TPageStatement& statement = job.statement;
    const quint64 generation = job.generation;
    Outcome out;
    quint64 interruptsAtStart = 0;
    {
        std::lock_guard lock(mutex_);
        interruptsAtStart = interrupts_;
    }
    if (!Connect(settings, &out.error)) {
        Disconnect();
        return out;
    }
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlError error;
    {
        // Declared before the query and so destroyed after it: the query is gone when the
        // transaction ends, and both are gone before the connection may be closed below.
        std::optional<ReadOnlyTransaction> readOnly;
        try {
            readOnly.emplace(db);
        } catch (const Exception& e) {
            out.error = e.Message().ToQString();
            Disconnect();
            return out;
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.prepare(statement.sql)) {
            // Values are bound by position, and a missing one as a null of string type.
            for (size_t i = 0; i < statement.values.size(); ++i)
                q.bindValue(static_cast<int>(i), statement.values[i] ? QVariant(*statement.values[i])
                                                                     : QVariant(QMetaType(QMetaType::QString)));
        }
        // Between the engine's calls a newer search is looked for, and this one given up.
        if (!q.lastError().isValid() && !Superseded(generation) && q.exec()) {
            TFirstPage page;
            const QSqlRecord record = q.record();
            for (int c = 0; c < record.count(); ++c)
                page.columns << record.fieldName(c);
            qint64 total = 0;
            while (!Superseded(generation) && q.next()) {
                std::vector<QVariant> row;
                row.reserve(static_cast<size_t>(record.count()));
                for (int c = 0; c < record.count(); ++c)
                    row.push_back(q.value(c));
                page.rows.push_back(std::move(row));
                ++total;
                // With chunkRows 100, the first chunk goes out at 101 rows and the second holds
                // rows 101 to 201. If the result ends there, the last page holds row 201 alone.
                if (job.chunkRows > 0 && static_cast<int>(page.rows.size()) > job.chunkRows) {
                    // The next chunk begins again with this chunk's last row.
                    TFirstPage next;
                    next.columns = page.columns;
                    next.rows.push_back(page.rows.back());
                    out.chunksHanded = true;
                    // Leaving the loop early still gives a page, but Loop drops it because the
                    // generation is no longer the latest.
                    if (!HandChunk(job, std::exchange(page, std::move(next))))
                        break;
                }
            }
            // Reaching the limit counts as incomplete: with rows at 50, reading 49 is complete and
            // reading 50 is not, even if no more exist.
            page.complete = total < statement.rows;
            if (!q.lastError().isValid())
                out.page = std::move(page);
        }
        // Copied out, as the query ends with this block.
        error = q.lastError();
    }
    if (!out.page) {
        out.error = error.text();
        // A connection that failed for another reason than an interrupt (a server gone) is
        // made anew for the next search.
        std::unique_lock lock(mutex_);
        // An interrupt during this reading explains the failure, so the connection is kept for the
        // next search.
        const bool interrupted = interrupts_ != interruptsAtStart;
        lock.unlock();
        if (!interrupted)
            Disconnect();
    }
    return out;
}
