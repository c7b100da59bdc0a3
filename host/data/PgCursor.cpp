#include "data/PgCursor.h"
#include "data/DriverHandle.h"
#include "data/PgTextRows.h"
#include "data/PgTextValue.h"
#include "data/ReadOnlyGuard.h"

#include <QAtomicInteger>
#include <QSqlDriver>

#include <libpq-fe.h>

namespace {

// Rows of every batch after the first: large enough that a round trip per batch is lost in
// the reading, small enough that a batch is a few hundred kilobytes and the next is made
// while this one is read (of 256 to 32,768 rows, 2,048 read a list to its end fastest).
constexpr int kBatchRows = 2048;


QByteArray NextCursorName()
{
    static QAtomicInteger<quint64> counter;
    return "kwz_cursor_" + QByteArray::number(++counter);
}

}  // namespace

QString PgCursor::Numbered(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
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
    : db_(db), name_(NextCursorName())
{
    declaredOn_ = Handle();
    if (!declaredOn_) {
        Fail(QStringLiteral("a conexão com o PostgreSQL não está aberta"));
        return;
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    texts.reserve(values.size());
    for (const std::optional<QString>& v : values) {
        texts.push_back(v ? v->toUtf8() : QByteArray());
        pointers.push_back(v ? texts.back().constData() : nullptr);
    }
    const QByteArray declare = "DECLARE " + name_ + (moves == Moves::ForwardOnly ? " NO SCROLL" : " SCROLL") +
                               " CURSOR FOR " + Numbered(sql).toUtf8();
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
    // A batch asked for ahead is taken in whatever follows: a command left running would
    // make the connection refuse the next statement of Qt's driver.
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
    if (!now || now != declaredOn_ || !db_.isOpen()) {
        Fail(QStringLiteral("a conexão com o PostgreSQL foi fechada durante a leitura"));
        return nullptr;
    }
    return now;
}

PGresult* PgCursor::Command(const QByteArray& text, int nParams, const char* const* values)
{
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

void PgCursor::AskAhead()
{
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

bool PgCursor::Settle()
{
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
    batch_ = Command("FETCH FORWARD " + QByteArray::number(rows) + " FROM " + name_);
    if (!batch_) {
        lastBatch_ = true;
        return false;
    }
    batchRows_ = PQntuples(batch_);
    position_ += batchRows_;
    lastBatch_ = batchRows_ < rows;
    return true;
}

bool PgCursor::Next(int more)
{
    if (error_.isValid() || !batch_)
        return false;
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
    if (more >= batchRows_ - batchRow_ - 1 && pastFirst_ && !lastBatch_ && asked_ == 0 && !ahead_)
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
    // Back after the last row handed over, where the next batch begins.
    PGresult* back = Command("MOVE ABSOLUTE " + QByteArray::number(position_) + " FROM " + name_);
    if (!back)
        return false;
    PQclear(back);
    return true;
}

int PgCursor::IndexOf(const QString& name) const
{
    for (int c = 0; c < Columns(); ++c)
        if (names_[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void PgCursor::Fail(const QString& text)
{
    if (!error_.isValid())
        error_ = QSqlError(QStringLiteral("QPSQL: Unable to fetch row"), text, QSqlError::StatementError);
}
