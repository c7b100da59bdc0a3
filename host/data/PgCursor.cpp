#include "data/PgCursor.h"
#include "data/DriverHandle.h"
#include "data/HeldConnections.h"
#include "data/PgTextRows.h"
#include "data/PgTextValue.h"
#include "data/ReadOnlyGuard.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <QSqlDriver>

#include <libpq-fe.h>

#include <poll.h>

#include <cerrno>

namespace {

// Rows of every batch after the first: large enough that a round trip per batch is lost in
// the reading, small enough that a batch is a few hundred kilobytes and the next is made
// while this one is read (of 256 to 32,768 rows, 2,048 read a list to its end fastest).
constexpr int kBatchRows = 2048;
// A caller that means to read at least this many rows more (End in a list) gets them streamed:
// one FETCH read in libpq's single-row mode, the rows handed over as the server makes them,
// at most kStreamRows a FETCH, so that a reading stopped early lets go of the connection
// after taking in at most that many rows it did not want.
constexpr int kStreamFrom = 1024;
constexpr int kStreamRows = 16384;
// How long the statement of every row left may take to give again the rows where it meets
// the cursor (kSeamRows), the first time.
constexpr int kTailStartMs = 20;
// The last rows handed over that the statement of every row left must give again, in order,
// before its rows are taken: one alone lets through rows that changed places around it (two
// rows swapped across it, equal keys that another plan orders otherwise), and the list would
// show one of them twice and lose the other.
constexpr int kSeamRows = 256;


// Two cursors may be open in one transaction, where a repeated name would be refused. The atomic
// counter keeps names distinct across threads too: kwz_cursor_1, kwz_cursor_2 and so on.
QByteArray NextCursorName()
{
    static QAtomicInteger<quint64> counter;
    return "kwz_cursor_" + QByteArray::number(++counter);
}

}  // namespace

// Copies quoted text and comments through untouched and numbers the other question marks from the
// left: `a = ? AND b = '?' AND c = ?` becomes `a = $1 AND b = '?' AND c = $2`.
QString PgCursor::Numbered(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            // A doubled quote needs no case of its own: 'it''s' is copied as two quoted pieces
            // that touch, and nothing between them is looked at.
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            out.append(sql.mid(i, j + 1 - i));
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            out.append(sql.mid(i, j - i));
            i = j;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.append(sql.mid(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '?') {
            out.append(QLatin1Char('$') + QString::number(++number));
            ++i;
            continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}

PgCursor::PgCursor(const QSqlDatabase& db, const QString& sql, const std::vector<std::optional<QString>>& values,
                   int firstRows, int skip, Moves moves, ReadOnlyTransaction* transaction)
    : db_(db), name_(NextCursorName()), moves_(moves), holder_(this)
{
    declaredOn_ = Handle();
    if (!declaredOn_) {
        Fail(QStringLiteral("a conexão com o PostgreSQL não está aberta"));
        return;
    }
    std::vector<QByteArray>& texts = valueTexts_;
    std::vector<const char*>& pointers = valuePointers_;
    texts.reserve(values.size());
    for (const std::optional<QString>& v : values) {
        texts.push_back(v ? v->toUtf8() : QByteArray());
        pointers.push_back(v ? texts.back().constData() : nullptr);
    }
    const QByteArray numbered = Numbered(sql).toUtf8();
    const QByteArray declare = "DECLARE " + name_ + (moves == Moves::ForwardOnly ? " NO SCROLL" : " SCROLL") +
                               " CURSOR FOR " + numbered;
    tailSql_ = "SELECT * FROM (\n" + numbered + "\n) AS KWZ_TAIL OFFSET $" + QByteArray::number(values.size() + 1);
    const int nParams = static_cast<int>(pointers.size());
    PGresult* result = transaction && transaction->BeginPending()
                           ? BeginAndDeclare(*transaction, declare, nParams, pointers.data())
                           : Command(declare, nParams, pointers.data());
    if (!result)
        return;
    PQclear(result);
    declared_ = true;
    if (skip > 0) {
        PGresult* moved = Command("MOVE FORWARD " + QByteArray::number(skip) + " FROM " + name_);
        if (!moved)
            return;
        position_ = static_cast<int>(QByteArray(PQcmdTuples(moved)).toLongLong());
        serverAt_ = position_;
        PQclear(moved);
    }
    if (!FetchBatch(firstRows))
        return;
    for (int c = 0; c < PQnfields(batch_); ++c) {
        names_ << QString::fromUtf8(PQfname(batch_, c));
        types_.push_back(PQftype(batch_, c));
    }
}

PgCursor::~PgCursor()
{
    UnholdConnection(&holder_);
    // A batch asked for ahead, or the rest of a stream, is taken in whatever follows: a
    // command left running would make the connection refuse the next statement of Qt's
    // driver.
    // A statement reading the rest is cancelled; its savepoint goes back only when the
    // transaction goes on without the cursor.
    EndTail(closeOnExit_);
    Settle();
    if (batch_)
        PQclear(batch_);
    if (ahead_)
        PQclear(ahead_);
    if (!declared_ || !closeOnExit_ || error_.isValid())
        return;
    // A cursor left open would keep its snapshot and its rows on the server until the
    // transaction ends, and an outer reading may hold that transaction a long while.
    if (PGresult* result = Command("CLOSE " + name_))
        PQclear(result);
}

PGconn* PgCursor::Handle() const
{
    return PgConnection(db_);
}

PGconn* PgCursor::Connection()
{
    // A connection closed since has no handle, and once the data module has removed it
    // Qt gives every copy of it (db_ too) a driver without one.
    PGconn* now = Handle();
    // A connection reopened under the same name has another session, in which this cursor does not
    // exist; the comparison with declaredOn_ catches that.
    if (!now || now != declaredOn_ || !db_.isOpen()) {
        Fail(QStringLiteral("a conexão com o PostgreSQL foi fechada durante a leitura"));
        return nullptr;
    }
    return now;
}

PGresult* PgCursor::Command(const QByteArray& text, int nParams, const char* const* values)
{
    EndTail(true);
    if (!Settle())
        return nullptr;
    PGconn* conn = Connection();
    if (!conn)
        return nullptr;
    return Checked(conn, PQexecParams(conn, text.constData(), nParams, nullptr, values, nullptr, nullptr, 0));
}

PGresult* PgCursor::Checked(PGconn* conn, PGresult* result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    const QString message =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    if (result)
        PQclear(result);
    Fail(message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : message);
    return nullptr;
}

PGresult* PgCursor::BeginAndDeclare(ReadOnlyTransaction& transaction, const QByteArray& declare, int nParams,
                                    const char* const* values)
{
    PGconn* conn = Connection();
    if (!conn)
        return nullptr;
    // A connection that is not idle takes no pipeline: the BEGIN goes first on its own.
    if (!PQenterPipelineMode(conn)) {
        PGresult* begun = Command(ReadOnlyTransaction::BeginText());
        if (!begun)
            return nullptr;
        PQclear(begun);
        transaction.Begun();
        return Command(declare, nParams, values);
    }
    const bool sent = PQsendQueryParams(conn, ReadOnlyTransaction::BeginText(), 0, nullptr, nullptr, nullptr, nullptr,
                                        0) &&
                      PQsendQueryParams(conn, declare.constData(), nParams, nullptr, values, nullptr, nullptr, 0) &&
                      PQpipelineSync(conn);
    QString failure = sent ? QString() : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    PGresult* declared = nullptr;
    // Each command's result, then the null that ends it; then the pipeline's end. A command
    // after one that failed is not run (PGRES_PIPELINE_ABORTED): the first failure says why.
    for (int command = 0; sent && command < 2; ++command) {
        PGresult* result = PQgetResult(conn);
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK) {
            if (command == 0)
                transaction.Begun();
            else
                declared = result;
        } else if (failure.isEmpty()) {
            failure = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
        }
        if (result && result != declared)
            PQclear(result);
        while (PGresult* more = PQgetResult(conn))
            PQclear(more);
    }
    if (sent)
        if (PGresult* sync = PQgetResult(conn))
            PQclear(sync);
    if (!PQexitPipelineMode(conn) && failure.isEmpty())
        failure = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (failure.isEmpty() && declared)
        return declared;
    if (declared)
        PQclear(declared);
    Fail(failure.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : failure);
    return nullptr;
}

bool PgCursor::StreamsBatch(int more)
{
    // Every row left, without a statement of its own: how many the caller takes in this call
    // is not known, and a stream ended early is let go and read again; a batch asked for
    // ahead is kept whole.
    return more + 1 >= kStreamFrom && more < kToTheEnd;
}

void PgCursor::MoveServerToPosition()
{
    if (serverAt_ == position_ || error_.isValid())
        return;
    // The cursor stands on row `position_` (1-based): the next FETCH begins after it.
    if (PGresult* moved = Command("MOVE ABSOLUTE " + QByteArray::number(position_) + " FROM " + name_)) {
        PQclear(moved);
        serverAt_ = position_;
    }
}

void PgCursor::AskAhead()
{
    MoveServerToPosition();
    PGconn* conn = Connection();
    if (!conn)
        return;
    const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(kBatchRows) + " FROM " + name_;
    if (!PQsendQuery(conn, fetch.constData())) {
        Fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        return;
    }
    asked_ = kBatchRows;
}

bool PgCursor::StartStream(int rows)
{
    MoveServerToPosition();
    PGconn* conn = Connection();
    if (!conn)
        return false;
    const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(rows) + " FROM " + name_;
    if (!PQsendQuery(conn, fetch.constData())) {
        Fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        return false;
    }
    // Refused only when the command has already begun to answer, which it cannot have yet.
    PQsetSingleRowMode(conn);
    streaming_ = true;
    streamLeft_ = rows;
    return true;
}

bool PgCursor::NextStreamed()
{
    // The handle checked as the stream began: nothing else runs on the connection until the
    // stream ends, so nothing can have closed it meanwhile.
    PGconn* conn = declaredOn_;
    PGresult* result = PQgetResult(conn);
    if (result && PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
        TakeRow(result);
        ++serverAt_;
        --streamLeft_;
        return true;
    }
    // The FETCH's end: its last, empty result (or its failure), then the null that ends it.
    const bool failed = !result || PQresultStatus(result) != PGRES_TUPLES_OK;
    if (failed)
        Fail(QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed());
    if (result)
        PQclear(result);
    while (PGresult* extra = PQgetResult(conn))
        PQclear(extra);
    streaming_ = false;
    // Fewer rows than asked for: the cursor is at its end.
    lastBatch_ = failed || streamLeft_ > 0;
    return false;
}

bool PgCursor::EndStream()
{
    streaming_ = false;
    PGconn* conn = Connection();
    if (!conn)
        return false;
    int unread = 0;
    QString failure;
    while (PGresult* result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE)
            ++unread;
        else if (status != PGRES_TUPLES_OK && failure.isEmpty())
            failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
    }
    if (!failure.isEmpty()) {
        Fail(failure);
        lastBatch_ = true;
        return false;
    }
    // The rows the caller did not take are read again by the next FETCH, which the cursor
    // is moved back for (MoveServerToPosition).
    serverAt_ += unread;
    if (unread == 0)
        lastBatch_ = streamLeft_ > 0;
    return true;
}

bool PgCursor::StartTail()
{
    if (tailRefused_ || moves_ != Moves::BackAndForth || position_ < 1 || batchRows_ < 1)
        return false;
    // Cancelled, the statement would abort the transaction and the cursor with it: the
    // savepoint takes the transaction back to before it.
    PGresult* saved = Command("SAVEPOINT kwz_tail");
    if (!saved)
        return false;
    PQclear(saved);
    // The server would choose to compile the statement (JIT) by the cost of its whole
    // result, tens of milliseconds before its first row for nothing a list's columns need;
    // undone with the savepoint.
    PGresult* noJit = Command("SET LOCAL jit = off");
    if (!noJit)
        return false;
    PQclear(noJit);
    PGconn* conn = Connection();
    if (!conn)
        return false;
    // From the last rows handed over that the batch still holds, which must come again as
    // the cursor gave them.
    const int seam = std::min(batchRows_, kSeamRows);
    const QByteArray offset = QByteArray::number(position_ - seam);
    std::vector<const char*> values = valuePointers_;
    values.push_back(offset.constData());
    if (!PQsendQueryParams(conn, tailSql_.constData(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0)) {
        Fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        return false;
    }
    PQsetSingleRowMode(conn);
    tail_ = true;
    HoldConnection(db_, &holder_);
    // A statement that must make its whole result before its first row (a sort where the
    // cursor, planned for its first rows, walks an index) would hold the caller, and the
    // window with it, for as long: it is given up for the cursor. One started again, after
    // another statement or a read back, waits for its rows however long the server skips.
    const bool bounded = !tailStarted_;
    tailStarted_ = true;
    QElapsedTimer clock;
    clock.start();
    bool same = true;
    for (int i = 0; same && i < seam; ++i) {
        if (bounded && !ResultWithin(conn, kTailStartMs - static_cast<int>(clock.elapsed()))) {
            EndTail(true);
            tailRefused_ = true;
            return false;
        }
        PGresult* again = PQgetResult(conn);
        same = again && PQresultStatus(again) == PGRES_SINGLE_TUPLE && SameRow(again, batch_, batchRows_ - seam + i);
        if (again)
            PQclear(again);
    }
    if (same)
        return true;
    // The statement sees the rows as they are now, the cursor as they were when it was
    // declared: rows came, went or moved before where the list stands since, or the
    // statement failed. The cursor reads on, from its own snapshot.
    EndTail(true);
    tailRefused_ = true;
    return false;
}

bool PgCursor::ResultWithin(PGconn* conn, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (PQisBusy(conn)) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd socket{PQsocket(conn), POLLIN, 0};
        // A failure of the connection shows in the result that follows.
        if (poll(&socket, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return true;
        if (!PQconsumeInput(conn))
            return true;
    }
    return true;
}

bool PgCursor::NextFromTail()
{
    PGresult* result = PQgetResult(declaredOn_);
    if (result && PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
        TakeRow(result);
        return true;
    }
    // The statement's end, or its failure; then the null that ends it.
    const bool failed = !result || PQresultStatus(result) != PGRES_TUPLES_OK;
    if (failed)
        Fail(QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(declaredOn_)).trimmed());
    if (result)
        PQclear(result);
    while (PGresult* extra = PQgetResult(declaredOn_))
        PQclear(extra);
    tail_ = false;
    UnholdConnection(&holder_);
    lastBatch_ = true;
    if (!failed)
        EndSavepoint();
    return false;
}

void PgCursor::EndTail(bool keepTransaction)
{
    if (!tail_)
        return;
    tail_ = false;
    UnholdConnection(&holder_);
    PGconn* conn = Connection();
    if (!conn)
        return;
    if (PGcancel* cancel = PQgetCancel(conn)) {
        char why[256];
        PQcancel(cancel, why, sizeof why);
        PQfreeCancel(cancel);
    }
    // What the server sent before the cancel reached it is let go, up to the statement's end:
    // its failure when the cancel stopped it, its normal end when it came too late.
    while (PGresult* result = PQgetResult(conn))
        PQclear(result);
    if (keepTransaction)
        EndSavepoint();
}

void PgCursor::EndSavepoint()
{
    // Back to before the statement (out of the failure a cancel leaves, the compiling set
    // back), and the savepoint let go: the cursor, declared before it, stays as it stood.
    for (const char* text : {"ROLLBACK TO SAVEPOINT kwz_tail", "RELEASE SAVEPOINT kwz_tail"})
        if (PGresult* done = Command(text))
            PQclear(done);
}

void PgCursor::TakeRow(PGresult* row)
{
    PQclear(batch_);
    batch_ = row;
    batchRows_ = 1;
    batchRow_ = 0;
    ++position_;
}

bool PgCursor::SameRow(const PGresult* a, const PGresult* b, int row) const
{
    if (!b || row < 0 || row >= PQntuples(b) || PQnfields(a) != Columns() || PQnfields(b) != Columns())
        return false;
    for (int c = 0; c < Columns(); ++c) {
        if (PQgetisnull(a, 0, c) != PQgetisnull(b, row, c))
            return false;
        const int length = PQgetlength(a, 0, c);
        if (length != PQgetlength(b, row, c) || std::memcmp(PQgetvalue(a, 0, c), PQgetvalue(b, row, c), length) != 0)
            return false;
    }
    return true;
}

bool PgCursor::Settle()
{
    // A statement reading the rest stays: it holds the connection (data/HeldConnections.h)
    // and lets go of it when anything else is to run there.
    if (streaming_)
        return EndStream();
    if (asked_ == 0)
        return !error_.isValid();
    const int asked = asked_;
    asked_ = 0;
    PGconn* conn = Connection();
    if (!conn)
        return false;
    // The command's one result, then the null that ends it.
    PGresult* result = PQgetResult(conn);
    while (PGresult* extra = PQgetResult(conn))
        PQclear(extra);
    ahead_ = Checked(conn, result);
    if (!ahead_) {
        lastBatch_ = true;
        return false;
    }
    const int rows = PQntuples(ahead_);
    position_ += rows;
    serverAt_ += rows;
    lastBatch_ = rows < asked;
    return true;
}

bool PgCursor::FetchBatch(int rows)
{
    if (batch_) {
        PQclear(batch_);
        batch_ = nullptr;
    }
    batchRow_ = -1;
    batchRows_ = 0;
    MoveServerToPosition();
    batch_ = Command("FETCH FORWARD " + QByteArray::number(rows) + " FROM " + name_);
    if (!batch_) {
        lastBatch_ = true;
        return false;
    }
    batchRows_ = PQntuples(batch_);
    position_ += batchRows_;
    serverAt_ += batchRows_;
    lastBatch_ = batchRows_ < rows;
    return true;
}

bool PgCursor::Next(int more)
{
    if (error_.isValid() || !batch_)
        return false;
    if (tail_)
        return NextFromTail();
    if (batchRow_ + 1 >= batchRows_ && streaming_) {
        if (NextStreamed())
            return true;
        if (error_.isValid() || lastBatch_)
            return false;
    }
    if (batchRow_ + 1 >= batchRows_ && asked_ == 0 && !ahead_ && !lastBatch_) {
        pastFirst_ = true;
        // Every row left: one statement of its own, its rows as the server makes them.
        if (more >= kToTheEnd && StartTail())
            return NextFromTail();
        if (error_.isValid())
            return false;
        if (StreamsBatch(more))
            return StartStream(std::min(more + 1, kStreamRows)) && NextStreamed();
    }
    if (batchRow_ + 1 >= batchRows_) {
        if (!Settle())
            return false;
        if (ahead_) {
            PQclear(batch_);
            batch_ = ahead_;
            ahead_ = nullptr;
            batchRows_ = PQntuples(batch_);
            batchRow_ = -1;
        } else if (lastBatch_ || !FetchBatch(kBatchRows)) {
            return false;
        }
        if (batchRows_ == 0)
            return false;
        pastFirst_ = true;
    }
    ++batchRow_;
    // The caller reads this batch to its end: the server makes the next one meanwhile. A
    // reading that ends with a batch mostly goes on (the list's pages end where batches
    // do), but not the first: that is the list's first page, often all that is read of it.
    if (more >= batchRows_ - batchRow_ - 1 && !StreamsBatch(more) && pastFirst_ && !lastBatch_ && asked_ == 0 &&
        !ahead_)
        AskAhead();
    return true;
}

QVariant PgCursor::Value(int column) const
{
    if (!batch_ || batchRow_ < 0 || batchRow_ >= batchRows_ || column < 0 || column >= Columns())
        return {};
    const unsigned type = types_[static_cast<size_t>(column)];
    if (PQgetisnull(batch_, batchRow_, column))
        return PgNullValue(type);
    return PgTextValue(PQgetvalue(batch_, batchRow_, column), PQgetlength(batch_, batchRow_, column), type);
}

void PgCursor::AppendRow(PgTextRows& rows) const
{
    if (batch_ && batchRow_ >= 0 && batchRow_ < batchRows_)
        AppendRow(batch_, batchRow_, rows);
}

void PgCursor::AppendRow(PGresult* result, int row, PgTextRows& rows) const
{
    for (int c = 0; c < Columns(); ++c) {
        if (PQgetisnull(result, row, c))
            rows.AddNull();
        else
            rows.Add(PQgetvalue(result, row, c), PQgetlength(result, row, c));
    }
}

bool PgCursor::ReadAt(int first, int count, PgTextRows& rows)
{
    if (error_.isValid())
        return false;
    // The cursor stands on row `first` (1-based), so that the fetch begins with the next.
    PGresult* moved = Command("MOVE ABSOLUTE " + QByteArray::number(first) + " FROM " + name_);
    if (!moved)
        return false;
    PQclear(moved);
    PGresult* result = Command("FETCH FORWARD " + QByteArray::number(count) + " FROM " + name_);
    if (!result)
        return false;
    const int n = PQntuples(result);
    for (int r = 0; r < n; ++r)
        AppendRow(result, r, rows);
    PQclear(result);
    // Moved back after the last row handed over only when the cursor reads on
    // (MoveServerToPosition): a list read to its end by a statement of its own may never.
    serverAt_ = first + n;
    return true;
}

int PgCursor::IndexOf(const QString& name) const
{
    for (int c = 0; c < Columns(); ++c)
        if (names_[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Keeps the first error: a later one is usually its consequence and would hide the cause.
void PgCursor::Fail(const QString& text)
{
    if (!error_.isValid())
        error_ = QSqlError(QStringLiteral("QPSQL: Unable to fetch row"), text, QSqlError::StatementError);
}
