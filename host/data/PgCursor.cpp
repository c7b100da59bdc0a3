#include "data/PgCursor.h"
#include "data/DriverHandle.h"
#include "data/ReadOnlyGuard.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>

#include <libpq-fe.h>

namespace {

// Rows of every batch after the first: large enough that a round trip per batch is lost in
// the reading, small enough that a batch is a few hundred kilobytes.
constexpr int kBatchRows = 2048;

// The server's type numbers (pg_type.oid) of the types that Qt's driver gives as other
// than text.
enum : unsigned {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

QMetaType::Type TypeOf(unsigned oid)
{
    switch (oid) {
    case kBool: return QMetaType::Bool;
    case kBytea: return QMetaType::QByteArray;
    case kInt8: return QMetaType::LongLong;
    case kInt2:
    case kInt4: return QMetaType::Int;
    case kOid: return QMetaType::UInt;
    case kFloat4:
    case kFloat8:
    case kNumeric: return QMetaType::Double;
    case kDate: return QMetaType::QDate;
    case kTime: return QMetaType::QTime;
    case kTimestamp:
    case kTimestampTz: return QMetaType::QDateTime;
    default: return QMetaType::QString;
    }
}

QVariant ValueOf(const char* text, int length, unsigned oid)
{
    const QMetaType::Type type = TypeOf(oid);
    switch (type) {
    case QMetaType::Bool: return QVariant(text[0] == 't');
    case QMetaType::LongLong: return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case QMetaType::Int: return QVariant(QByteArray::fromRawData(text, length).toInt());
    case QMetaType::UInt: return QVariant(QByteArray::fromRawData(text, length).toUInt());
    case QMetaType::Double: {
        const QByteArray number = QByteArray::fromRawData(text, length);
        bool ok = false;
        const double value = number.toDouble(&ok);
        // NaN and the infinities are spelt out by the server.
        return ok ? QVariant(value) : QVariant(QString::fromLatin1(number));
    }
    case QMetaType::QDate: return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case QMetaType::QDateTime:
        return QVariant(QDateTime::fromString(QString::fromLatin1(text, length), Qt::ISODateWithMs));
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default: return QVariant(QString::fromUtf8(text, length));
    }
}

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
    if (batch_)
        PQclear(batch_);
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
    PGconn* conn = Connection();
    if (!conn)
        return nullptr;
    PGresult* result = PQexecParams(conn, text.constData(), nParams, nullptr, values, nullptr, nullptr, 0);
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

bool PgCursor::Next()
{
    if (error_.isValid() || !batch_)
        return false;
    if (batchRow_ + 1 < batchRows_) {
        ++batchRow_;
        return true;
    }
    if (lastBatch_ || !FetchBatch(kBatchRows) || batchRows_ == 0)
        return false;
    batchRow_ = 0;
    return true;
}

QVariant PgCursor::Value(int column) const
{
    if (!batch_ || batchRow_ < 0 || batchRow_ >= batchRows_ || column < 0 || column >= Columns())
        return {};
    if (PQgetisnull(batch_, batchRow_, column))
        return QVariant(QMetaType(TypeOf(types_[static_cast<size_t>(column)])));
    return ValueOf(PQgetvalue(batch_, batchRow_, column), PQgetlength(batch_, batchRow_, column),
                   types_[static_cast<size_t>(column)]);
}

PgCursor::Row PgCursor::RowOf(PGresult* result, int row) const
{
    Row values;
    values.reserve(names_.size());
    for (int c = 0; c < Columns(); ++c) {
        const unsigned type = types_[static_cast<size_t>(c)];
        values.push_back(PQgetisnull(result, row, c)
                             ? QVariant(QMetaType(TypeOf(type)))
                             : ValueOf(PQgetvalue(result, row, c), PQgetlength(result, row, c), type));
    }
    return values;
}

std::vector<PgCursor::Row> PgCursor::ReadAt(int first, int count)
{
    std::vector<Row> rows;
    if (error_.isValid())
        return rows;
    // The cursor stands on row `first` (1-based), so that the fetch begins with the next.
    PGresult* moved = Command("MOVE ABSOLUTE " + QByteArray::number(first) + " FROM " + name_);
    if (!moved)
        return rows;
    PQclear(moved);
    PGresult* result = Command("FETCH FORWARD " + QByteArray::number(count) + " FROM " + name_);
    if (!result)
        return rows;
    const int n = PQntuples(result);
    rows.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        rows.push_back(RowOf(result, r));
    PQclear(result);
    // Back after the last row handed over, where the next batch begins.
    if (PGresult* back = Command("MOVE ABSOLUTE " + QByteArray::number(position_) + " FROM " + name_))
        PQclear(back);
    else
        rows.clear();
    return rows;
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
