#include "data/PgRowStream.h"
#include "data/DriverHandle.h"
#include "data/PgCursor.h"
#include "data/PgTextValue.h"

#include <QSqlDriver>

#include <cstdlib>

#include <libpq-fe.h>

namespace {
// The server's type numbers (pg_type.oid) of the types a writer of texts knows.
enum : unsigned {
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kNumeric = 1700,
};

}  // namespace

std::optional<TextKind> PgTextKindOf(unsigned type)
{
    switch (type) {
    case kName:
    case kText:
    case kBpchar:
    case kVarchar: return TextKind::Text;
    case kInt2:
    case kInt4:
    case kInt8: return TextKind::Integer;
    case kNumeric: return TextKind::Decimal;
    case kDate: return TextKind::Date;
    default: return std::nullopt;
    }
}

QVariant PgDriverValue(unsigned type, std::string_view text, bool null)
{
    if (null)
        return PgNullValue(type);
    return PgTextValue(text.data(), static_cast<int>(text.size()), type);
}

PgRowStream::PgRowStream(const QSqlDatabase& db, const QString& sql, const std::vector<std::optional<QString>>& values)
    : db_(db), driver_(db.driver()), conn_(PgConnection(db))
{
    if (!conn_ || !driver_) {
        Fail(QStringLiteral("a conexão com o PostgreSQL não está aberta"));
        return;
    }
    values_.reserve(values.size());
    for (const std::optional<QString>& v : values) {
        values_.push_back(v ? v->toUtf8() : QByteArray());
        pointers_.push_back(v ? values_.back().constData() : nullptr);
    }
    const QByteArray text = PgCursor::Numbered(sql).toUtf8();
    PGresult* prepared = PQprepare(conn_, "", text.constData(), static_cast<int>(pointers_.size()), nullptr);
    if (!prepared || PQresultStatus(prepared) != PGRES_COMMAND_OK) {
        FailWith(prepared);
        return;
    }
    PQclear(prepared);
    PGresult* described = PQdescribePrepared(conn_, "");
    if (!described || PQresultStatus(described) != PGRES_COMMAND_OK) {
        FailWith(described);
        return;
    }
    for (int c = 0; c < PQnfields(described); ++c) {
        names_.push_back(QString::fromUtf8(PQfname(described, c)));
        types_.push_back(PQftype(described, c));
    }
    PQclear(described);
}

PgRowStream::~PgRowStream()
{
    if (row_)
        PQclear(row_);
    Stop();
}

PGconn* PgRowStream::Connection()
{
    // Closed, Qt's driver has finished the handle; removed, the copy has another driver.
    if (!conn_ || db_.driver() != driver_ || !driver_->isOpen()) {
        conn_ = nullptr;
        running_ = false;
        Fail(QStringLiteral("a conexão com o PostgreSQL foi fechada durante a leitura"));
        return nullptr;
    }
    return conn_;
}

bool PgRowStream::Start()
{
    if (error_.isValid() || running_)
        return false;
    PGconn* conn = Connection();
    if (!conn)
        return false;
    if (!PQsendQueryPrepared(conn, "", static_cast<int>(pointers_.size()), pointers_.data(), nullptr, nullptr, 0)) {
        FailWith(nullptr);
        return false;
    }
    running_ = true;
    // Without it the whole result would be read into memory before the first row. libpq
    // refuses it only when it is not asked right after the statement was sent.
    if (!PQsetSingleRowMode(conn)) {
        Fail(QStringLiteral("o PostgreSQL não entregou o resultado linha a linha"));
        Drain();
        return false;
    }
    return true;
}

bool PgRowStream::Next()
{
    if (row_) {
        PQclear(row_);
        row_ = nullptr;
    }
    if (!running_ || error_.isValid())
        return false;
    PGconn* conn = Connection();
    if (!conn)
        return false;
    PGresult* result = PQgetResult(conn);
    if (!result) {
        running_ = false;
        return false;
    }
    switch (PQresultStatus(result)) {
    case PGRES_SINGLE_TUPLE: row_ = result; return true;
    case PGRES_TUPLES_OK:
        // The end of the result.
        PQclear(result);
        Drain();
        return false;
    default:
        FailWith(result);
        Drain();
        return false;
    }
}

bool PgRowStream::IsNull(int column) const
{
    return !row_ || PQgetisnull(row_, 0, column);
}

std::string_view PgRowStream::Text(int column) const
{
    if (!row_)
        return {};
    return {PQgetvalue(row_, 0, column), static_cast<size_t>(PQgetlength(row_, 0, column))};
}

void PgRowStream::Drain()
{
    if (!running_)
        return;
    running_ = false;
    if (!conn_ || db_.driver() != driver_ || !driver_->isOpen())
        return;
    while (PGresult* rest = PQgetResult(conn_)) {
        if (!error_.isValid() && PQresultStatus(rest) == PGRES_FATAL_ERROR)
            FailWith(rest);
        else
            PQclear(rest);
    }
}

void PgRowStream::Stop()
{
    if (!running_ || !conn_ || db_.driver() != driver_ || !driver_->isOpen())
        return Drain();
    // The rows still to come are never read: the server stops producing them. A request that
    // cannot be sent (the server out of reach) leaves the rest to be read as it comes; one
    // that arrives after the statement ended finds the session waiting for a command, which
    // the server does not cancel.
    if (PGcancel* cancel = PQgetCancel(conn_)) {
        char why[256];
        PQcancel(cancel, why, sizeof why);
        PQfreeCancel(cancel);
    }
    Drain();
}

void PgRowStream::FailWith(PGresult* result)
{
    QString message = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
    if (result)
        PQclear(result);
    if (message.isEmpty() && conn_)
        message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    Fail(message);
}

void PgRowStream::Fail(const QString& text)
{
    if (!error_.isValid())
        error_ = QSqlError(QStringLiteral("QPSQL: Unable to fetch row"), text, QSqlError::StatementError);
}
