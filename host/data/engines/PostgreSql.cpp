// PostgreSQL's way of reading: libpq on the handle of Qt's driver.
//
//   - Check, Count, ListPage: the whole result in one round trip (Bind, Execute, Sync). A
//     check's statement is prepared once per session under a name of its own and run by that
//     name afterwards, so the server neither parses nor plans it again. Qt's driver would
//     have sent a cursor's BEGIN and DECLARE, a FETCH and a ROLLBACK: three round trips.
//     A statement of the program's own runs without a transaction of its own, since every
//     transaction of the session is read only (checked when the data module connects); a
//     user's statement (a report definition's count) runs inside BEGIN READ ONLY.
//   - ListToEnd: a scroll cursor (data/PgCursor.h) whose BEGIN goes with its DECLARE; the
//     rows left, once every one is wanted, from a statement of their own streamed in
//     single-row mode, which holds the connection between calls until another statement is
//     to run there.
//   - ReportPass: a forward-only cursor, with the server's compiling of the statement (JIT)
//     off for the transaction: the server chooses it by the cost of the whole result, though
//     a cursor is planned for its first rows (0.7 s over 10^7 documents before a first page
//     whose 50 rows then took 2 ms).
//   - ExportStream: single-row mode (data/PgRowStream.h), the values as the server's text.

#include "data/engines/Engines.h"
#include "data/DriverHandle.h"
#include "data/PgCursor.h"
#include "data/PgRowStream.h"
#include "data/PgTextRows.h"
#include "data/PgTextValue.h"
#include "data/ReadOnlyGuard.h"
#include "toolkit/Exceptions.h"

#include <QSqlQuery>

#include <libpq-fe.h>

#include <map>

namespace {

// The checks of one session; one beyond these runs unnamed, still in one round trip.
constexpr size_t kKeptChecks = 64;

struct Session {
    int backend = 0;  // the server process: a new session on a reused handle is another
    std::map<QByteArray, QByteArray> names;  // statement text -> its prepared name
};

std::map<PGconn*, Session>& Sessions()
{
    thread_local std::map<PGconn*, Session> sessions;
    return sessions;
}

QByteArray NextName()
{
    thread_local quint64 n = 0;
    return "kwz_check_" + QByteArray::number(++n);
}

// The failure of a result (or of the connection when there is none), as Qt's driver gives it,
// with the SQLSTATE as its code so that the data module can tell a lost session.
QSqlError ResultError(PGconn* conn, PGresult* result)
{
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const bool lost = PQstatus(conn) == CONNECTION_BAD;
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), text,
                     lost ? QSqlError::ConnectionError : QSqlError::StatementError,
                     state ? QString::fromLatin1(state) : QString());
}

// The values as libpq takes them: UTF-8 texts, null pointers for null.
struct Bound {
    explicit Bound(const std::vector<std::optional<QString>>& values)
    {
        texts.reserve(values.size());
        for (const std::optional<QString>& v : values) {
            texts.push_back(v ? v->toUtf8() : QByteArray());
            pointers.push_back(v ? texts.back().constData() : nullptr);
        }
    }
    int Count() const { return static_cast<int>(pointers.size()); }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
};

// A whole result held by the client, read a row at a time.
class PgResultReading final : public RowReading {
public:
    PgResultReading(PGresult* result) : result_(result)
    {
        for (int c = 0; c < PQnfields(result_); ++c) {
            names_ << QString::fromUtf8(PQfname(result_, c));
            types_.push_back(PQftype(result_, c));
        }
        rows_ = PQntuples(result_);
    }
    ~PgResultReading() override { PQclear(result_); }
    const QSqlError& Error() const override { return error_; }
    int Columns() const override { return static_cast<int>(names_.size()); }
    QString Name(int column) const override { return names_.value(column); }
    bool Next(int) override { return ++row_ < rows_; }
    QVariant Value(int column) const override
    {
        if (row_ < 0 || row_ >= rows_ || column < 0 || column >= Columns())
            return {};
        const unsigned type = types_[static_cast<size_t>(column)];
        if (PQgetisnull(result_, row_, column))
            return PgNullValue(type);
        return PgTextValue(PQgetvalue(result_, row_, column), PQgetlength(result_, row_, column), type);
    }
    std::unique_ptr<KeptRows> NewRows() const override { return std::make_unique<PgTextRows>(types_); }
    bool AppendRow(KeptRows& rows) const override
    {
        auto* text = dynamic_cast<PgTextRows*>(&rows);
        if (!text || row_ < 0 || row_ >= rows_)
            return RowReading::AppendRow(rows);
        for (int c = 0; c < Columns(); ++c) {
            if (PQgetisnull(result_, row_, c))
                text->AddNull();
            else
                text->Add(PQgetvalue(result_, row_, c), PQgetlength(result_, row_, c));
        }
        return true;
    }

private:
    PGresult* result_;
    QStringList names_;
    std::vector<unsigned> types_;
    int rows_ = 0;
    int row_ = -1;
    QSqlError error_;
};

static_assert(RowReading::kToTheEnd == PgCursor::kToTheEnd);

// A cursor's rows (data/PgCursor.h), in the transaction the reading holds.
class PgCursorReading final : public RowReading {
public:
    PgCursorReading(const QSqlDatabase& db, const ReadStatement& statement)
    {
        const bool pages = statement.purpose == ReadPurpose::ReportPass;
        if (pages) {
            transaction_ = std::make_unique<ReadOnlyTransaction>(db);
            QSqlQuery noJit(db);
            if (!noJit.exec(QStringLiteral("SET LOCAL jit = off"))) {
                error_ = noJit.lastError();
                return;
            }
        } else {
            transaction_ =
                std::make_unique<ReadOnlyTransaction>(db, ReadOnlyTransaction::BeginWithFirstCommand{});
        }
        cursor_ = std::make_unique<PgCursor>(db, statement.sql, statement.values, statement.firstRows, statement.skip,
                                             pages ? PgCursor::Moves::ForwardOnly : PgCursor::Moves::BackAndForth,
                                             pages ? nullptr : transaction_.get());
    }
    ~PgCursorReading() override
    {
        // A transaction that ends with the reading takes its cursor with it: nothing to send.
        if (cursor_ && transaction_ && transaction_->Outermost())
            cursor_->EndsWithTransaction();
        cursor_.reset();
    }
    const QSqlError& Error() const override { return cursor_ ? cursor_->Error() : error_; }
    int Columns() const override { return cursor_ ? cursor_->Columns() : 0; }
    QString Name(int column) const override { return cursor_ ? cursor_->Name(column) : QString(); }
    bool Next(int more) override { return cursor_ && cursor_->Next(more); }
    QVariant Value(int column) const override { return cursor_ ? cursor_->Value(column) : QVariant(); }
    std::unique_ptr<KeptRows> NewRows() const override { return std::make_unique<PgTextRows>(cursor_->Types()); }
    bool AppendRow(KeptRows& rows) const override
    {
        auto* text = dynamic_cast<PgTextRows*>(&rows);
        if (!text)
            return RowReading::AppendRow(rows);
        cursor_->AppendRow(*text);
        return true;
    }
    bool Settle() override { return !cursor_ || cursor_->Settle(); }
    bool ReadsBack() const override { return true; }
    bool ReadAt(int first, int count, KeptRows& rows) override
    {
        auto* text = dynamic_cast<PgTextRows*>(&rows);
        return text && cursor_->ReadAt(first, count, *text);
    }

private:
    // Before the cursor, so that the cursor goes first.
    std::unique_ptr<ReadOnlyTransaction> transaction_;
    std::unique_ptr<PgCursor> cursor_;
    QSqlError error_;
};

// An export's rows as the server's text, one at a time.
class PgStreamReading final : public RowReading {
public:
    PgStreamReading(const QSqlDatabase& db, const ReadStatement& statement)
        : transaction_(std::make_unique<ReadOnlyTransaction>(db)),
          stream_(std::make_unique<PgRowStream>(db, statement.sql, statement.values))
    {
    }
    // Whether the statement was prepared and described: otherwise Qt's driver reads it.
    bool Prepared() const { return !stream_->Error().isValid(); }
    bool Start() { return stream_->Start(); }
    ~PgStreamReading() override { stream_.reset(); }
    const QSqlError& Error() const override { return stream_->Error(); }
    int Columns() const override { return stream_->Columns(); }
    QString Name(int column) const override { return stream_->Name(column); }
    bool Next(int) override { return stream_->Next(); }
    QVariant Value(int column) const override
    {
        return PgDriverValue(stream_->Type(column), stream_->Text(column), stream_->IsNull(column));
    }
    std::optional<TextKind> TextKindOf(int column) const override { return PgTextKindOf(stream_->Type(column)); }
    std::string_view Text(int column) const override { return stream_->Text(column); }
    bool IsNull(int column) const override { return stream_->IsNull(column); }

private:
    std::unique_ptr<ReadOnlyTransaction> transaction_;
    std::unique_ptr<PgRowStream> stream_;
};

// The name under which `sql` is prepared on the session, prepared now when it is not yet;
// empty when the session holds as many as it keeps. Null and *error on a failure to prepare,
// which keeps nothing.
std::optional<QByteArray> PreparedName(PGconn* conn, const QByteArray& sql, int nParams, QSqlError* error)
{
    Session& session = Sessions()[conn];
    const int backend = PQbackendPID(conn);
    if (session.backend != backend)
        session = Session{backend, {}};
    if (auto it = session.names.find(sql); it != session.names.end())
        return it->second;
    if (session.names.size() >= kKeptChecks)
        return QByteArray();
    const QByteArray name = NextName();
    PGresult* prepared = PQprepare(conn, name.constData(), sql.constData(), nParams, nullptr);
    if (!prepared || PQresultStatus(prepared) != PGRES_COMMAND_OK) {
        *error = ResultError(conn, prepared);
        PQclear(prepared);
        return std::nullopt;
    }
    PQclear(prepared);
    session.names.emplace(sql, name);
    return name;
}

std::unique_ptr<RowReading> ReadWhole(const QSqlDatabase& db, PGconn* conn, const ReadStatement& statement)
{
    const QByteArray sql = PgCursor::Numbered(statement.sql).toUtf8();
    const Bound bound(statement.values);
    std::unique_ptr<ReadOnlyTransaction> transaction;
    if (statement.origin == StatementOrigin::User)
        transaction = std::make_unique<ReadOnlyTransaction>(db);
    QByteArray name;
    if (statement.purpose == ReadPurpose::Check) {
        QSqlError error;
        const std::optional<QByteArray> prepared = PreparedName(conn, sql, bound.Count(), &error);
        if (!prepared)
            return FailedReading(error);
        name = *prepared;
    }
    PGresult* result =
        name.isEmpty()
            ? PQexecParams(conn, sql.constData(), bound.Count(), nullptr, bound.pointers.data(), nullptr, nullptr, 0)
            : PQexecPrepared(conn, name.constData(), bound.Count(), bound.pointers.data(), nullptr, nullptr, 0);
    if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) {
        QSqlError error = ResultError(conn, result);
        PQclear(result);
        // A statement the session no longer knows (26000) is prepared again at the next use.
        if (!name.isEmpty() && error.nativeErrorCode() == QLatin1String("26000"))
            Sessions()[conn].names.erase(sql);
        return FailedReading(error);
    }
    return std::make_unique<PgResultReading>(result);
}

}  // namespace

std::unique_ptr<RowReading> OpenPgReading(const QSqlDatabase& db, const ReadStatement& statement)
{
    PGconn* conn = PgConnection(db);
    if (!conn || !db.isOpen())
        return FailedReading(QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                                       QStringLiteral("a conexão com o PostgreSQL não está aberta"),
                                       QSqlError::ConnectionError));
    switch (statement.purpose) {
    case ReadPurpose::Check:
    case ReadPurpose::Count:
    case ReadPurpose::ListPage: return ReadWhole(db, conn, statement);
    case ReadPurpose::ListToEnd:
    case ReadPurpose::ReportPass: return std::make_unique<PgCursorReading>(db, statement);
    case ReadPurpose::ExportStream: {
        // The driver's values too (a workbook, a PDF) are made from the stream's text, as a
        // list's and the preview's are. Qt's driver runs a prepared statement as EXECUTE,
        // which the server computes whole before it sends the first row, and a cancel then
        // stops nothing: a workbook cancelled at 10^6 rows waited 160-176 ms for the rest.
        auto stream = std::make_unique<PgStreamReading>(db, statement);
        if (stream->Prepared()) {
            stream->Start();
            return stream;
        }
        return OpenQtDriverReading(db, statement);
    }
    }
    return OpenQtDriverReading(db, statement);
}

void ForgetPgStatements(const QSqlDatabase& db)
{
    Sessions().erase(PgConnection(db));
}
