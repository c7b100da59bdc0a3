// The way of reading through Qt's driver: a forward-only QSqlQuery, every value bound by
// position. Firebird reads this way but for a check (its client fetches ahead in batches of its own; a
// list's first page is bounded in the statement's text, data/FirebirdRows.h), and so does any
// driver without a way of its own here.

#include "data/engines/Engines.h"
#include "data/DriverHandle.h"
#include "data/ReadOnlyGuard.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// While it lives, a thread of its own asks Firebird every few milliseconds to cancel what
// the attachment runs (fb_cancel_operation): the request reaches the server only while the
// caller's thread waits in a call, which is what a cancel from another thread is for.
class FirebirdCancelWatch {
public:
    static constexpr std::chrono::milliseconds kEvery{5};
    explicit FirebirdCancelWatch(isc_db_handle attachment)
        : attachment_(attachment), thread_([this] { Run(); })
    {
    }
    ~FirebirdCancelWatch()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        // A request that came when nothing ran must not stop the caller's next call: turning
        // cancels off and on again forgets one still pending.
        ISC_STATUS status[ISC_STATUS_LENGTH] = {};
        fb_cancel_operation(status, &attachment_, fb_cancel_disable);
        fb_cancel_operation(status, &attachment_, fb_cancel_enable);
    }
    FirebirdCancelWatch(const FirebirdCancelWatch&) = delete;
    FirebirdCancelWatch& operator=(const FirebirdCancelWatch&) = delete;

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            ISC_STATUS status[ISC_STATUS_LENGTH] = {};
            isc_db_handle attachment = attachment_;
            fb_cancel_operation(status, &attachment, fb_cancel_raise);
            wake_.wait_for(lock, kEvery, [this] { return stop_; });
        }
    }

    isc_db_handle attachment_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

class QtDriverReading final : public RowReading {
public:
    QtDriverReading(const QSqlDatabase& db, const ReadStatement& statement)
        : db_(db), transaction_(std::make_unique<ReadOnlyTransaction>(db)), query_(std::make_unique<QSqlQuery>(db))
    {
        // Forward only: the driver need not keep the rows already read, whatever their number.
        query_->setForwardOnly(true);
        if (!query_->prepare(statement.sql)) {
            error_ = query_->lastError();
            return;
        }
        for (size_t i = 0; i < statement.values.size(); ++i) {
            const std::optional<QString>& v = statement.values[i];
            query_->bindValue(static_cast<int>(i), v ? QVariant(*v) : QVariant(QMetaType(QMetaType::QString)));
        }
        if (!query_->exec()) {
            error_ = query_->lastError();
            return;
        }
        const QSqlRecord record = query_->record();
        for (int c = 0; c < record.count(); ++c)
            names_ << record.fieldName(c);
    }
    ~QtDriverReading() override
    {
        if (!done_ && !error_.isValid() && db_.driverName() == QLatin1String("QIBASE"))
            StopFirebirdFetchAhead();
        query_.reset();
    }
    const QSqlError& Error() const override { return error_; }
    int Columns() const override { return static_cast<int>(names_.size()); }
    QString Name(int column) const override { return names_.value(column); }
    bool Next(int) override
    {
        if (done_ || error_.isValid())
            return false;
        if (query_->next())
            return true;
        done_ = true;
        if (query_->lastError().isValid())
            error_ = query_->lastError();
        // A query whose connection was closed under it stops without an error of its own.
        else if (!query_->isActive())
            error_ = QSqlError(QStringLiteral("Unable to fetch row"),
                               QStringLiteral("a conexão com a base de dados foi fechada durante a leitura"),
                               QSqlError::ConnectionError);
        else
            query_->finish();
        return false;
    }
    QVariant Value(int column) const override { return done_ ? QVariant() : query_->value(column); }

private:
    // A reading left before its end (an export cancelled): Qt's driver commits its
    // transaction and frees the statement, and both wait first for the batch of rows that
    // Firebird's client asked for ahead. Where the server scans long for that batch (rows far
    // apart) the wait was a third of a second at 10^6 rows, the whole rest of the scan. So
    // the reading goes on for a moment under a cancel request, until the server says it
    // cancelled the fetch, the rows end, or kReadOnAtMostMs have gone by: rows that come that
    // fast mean a batch that ends soon, and the close is quick.
    void StopFirebirdFetchAhead()
    {
        static constexpr qint64 kReadOnAtMostMs = 10;
        const unsigned attachment = FirebirdConnection(db_);
        if (!attachment || !query_->isActive())
            return;
        const FirebirdCancelWatch watch(attachment);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kReadOnAtMostMs && query_->next()) {
        }
        done_ = true;
    }

    QSqlDatabase db_;
    // Before the statement, so that the statement goes first.
    std::unique_ptr<ReadOnlyTransaction> transaction_;
    std::unique_ptr<QSqlQuery> query_;
    QStringList names_;
    QSqlError error_;
    bool done_ = false;
};

class FailedRowReading final : public RowReading {
public:
    explicit FailedRowReading(QSqlError error) : error_(std::move(error)) {}
    const QSqlError& Error() const override { return error_; }
    int Columns() const override { return 0; }
    QString Name(int) const override { return {}; }
    bool Next(int) override { return false; }
    QVariant Value(int) const override { return {}; }

private:
    QSqlError error_;
};

}  // namespace

std::unique_ptr<RowReading> OpenQtDriverReading(const QSqlDatabase& db, const ReadStatement& statement)
{
    return std::make_unique<QtDriverReading>(db, statement);
}

std::unique_ptr<RowReading> FailedReading(const QSqlError& error)
{
    return std::make_unique<FailedRowReading>(error);
}
