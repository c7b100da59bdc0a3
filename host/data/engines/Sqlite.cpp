// SQLite's way of reading: its C API on the handle that Qt's driver opened.
//
// Qt's driver prepares a statement anew for every QSqlQuery and makes a QVariant of every
// cell as it steps; a check then cost forty times the engine's prepared statement, and a list
// read to its end three and a half times its step loop. Here a check's statement is prepared
// once per connection (SQLITE_PREPARE_PERSISTENT) and reset for its next use, and rows are
// kept in the engine's own form (SqliteRows), made into QVariants only when one is read, as
// Qt's driver would have made them: INTEGER as qlonglong, REAL as double, TEXT as QString,
// BLOB as QByteArray, NULL as a null QString.
//
// Every statement prepared here on a handle is listed with it, so that the data module's
// ForgetPreparedStatements finalizes them before Qt's driver closes the handle (SQLite refuses
// to close a handle with a statement alive); a reading whose statement went that way fails
// at its next step.

#include "data/engines/Engines.h"
#include "data/DriverHandle.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// The checks of one connection: the screen has a few dozen statements; one beyond these
// drops the one used least recently.
constexpr size_t kKeptChecks = 32;

struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    QString sql;
    QStringList names;  // the result's columns, as Qt's driver names them
    bool kept = false;   // one of the connection's checks, reset and reused
    bool inUse = false;  // a reading holds it now
    quint64 used = 0;
};
using PreparedPtr = std::shared_ptr<Prepared>;

// By handle, every statement prepared on it here. Qt's connections live on one thread each.
std::map<sqlite3*, std::vector<PreparedPtr>>& Statements()
{
    thread_local std::map<sqlite3*, std::vector<PreparedPtr>> statements;
    return statements;
}

quint64 NextUse()
{
    thread_local quint64 uses = 0;
    return ++uses;
}

QSqlError EngineError(sqlite3* handle, const char* what, QSqlError::ErrorType type, int code)
{
    return QSqlError(QCoreApplication::translate("QSQLiteResult", what),
                     handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString(), type, QString::number(code));
}

void Finalize(std::vector<PreparedPtr>& list, const PreparedPtr& prepared)
{
    sqlite3_finalize(prepared->stmt);
    prepared->stmt = nullptr;
    list.erase(std::remove(list.begin(), list.end(), prepared), list.end());
}

// A kept check beyond kKeptChecks goes, the one used least recently first, unless in use.
void DropOldChecks(std::vector<PreparedPtr>& list)
{
    for (;;) {
        const auto kept = std::count_if(list.begin(), list.end(), [](const PreparedPtr& p) { return p->kept; });
        if (static_cast<size_t>(kept) <= kKeptChecks)
            return;
        PreparedPtr oldest;
        for (const PreparedPtr& p : list)
            if (p->kept && !p->inUse && (!oldest || p->used < oldest->used))
                oldest = p;
        if (!oldest)
            return;
        Finalize(list, oldest);
    }
}

// The statement for `sql`: a kept check not in use, or one prepared now (kept when `check`).
PreparedPtr Prepare(sqlite3* handle, const QString& sql, bool check, QSqlError* error)
{
    std::vector<PreparedPtr>& list = Statements()[handle];
    if (check)
        for (const PreparedPtr& p : list)
            if (p->kept && !p->inUse && p->sql == sql) {
                p->inUse = true;
                p->used = NextUse();
                return p;
            }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(handle, text.constData(), static_cast<int>(text.size()),
                                      check ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
    if (rc != SQLITE_OK) {
        *error = EngineError(handle, "Unable to execute statement", QSqlError::StatementError, rc);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        sqlite3_finalize(stmt);
        *error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to execute multiple statements at a time"),
                           QString(), QSqlError::StatementError, QString::number(SQLITE_MISUSE));
        return nullptr;
    }
    if (!stmt) {
        *error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to execute statement"),
                           QStringLiteral("the statement is empty"), QSqlError::StatementError,
                           QString::number(SQLITE_MISUSE));
        return nullptr;
    }
    auto prepared = std::make_shared<Prepared>();
    prepared->stmt = stmt;
    prepared->sql = sql;
    for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
        prepared->names << QString::fromUtf8(sqlite3_column_name(stmt, c)).remove(QLatin1Char('"'));
    prepared->kept = check;
    prepared->inUse = true;
    prepared->used = NextUse();
    list.push_back(prepared);
    if (check)
        DropOldChecks(list);
    return prepared;
}

QVariant CellValue(int type, const void* bytes, int length, sqlite3_int64 integer, double real)
{
    switch (type) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(integer));
    case SQLITE_FLOAT: return QVariant(real);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: return QVariant(QByteArray(static_cast<const char*>(bytes), length));
    default: return QVariant(QString::fromUtf8(static_cast<const char*>(bytes), length));
    }
}

// Rows as the engine gave them: each cell's type, and its bytes (text, blob, or the eight
// bytes of an integer or a real) in one buffer.
class SqliteRows final : public KeptRows {
public:
    explicit SqliteRows(int columns) : columns_(std::max(1, columns)) {}
    int Rows() const override { return static_cast<int>(types_.size() / static_cast<size_t>(columns_)); }
    int Columns() const override { return columns_; }
    QVariant Value(int row, int column) const override
    {
        if (row < 0 || column < 0 || column >= columns_)
            return {};
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
        if (i >= types_.size())
            return {};
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        const char* bytes = bytes_.data() + begin;
        const int length = static_cast<int>(ends_[i] - begin);
        sqlite3_int64 integer = 0;
        double real = 0;
        if (types_[i] == SQLITE_INTEGER)
            std::memcpy(&integer, bytes, sizeof integer);
        else if (types_[i] == SQLITE_FLOAT)
            std::memcpy(&real, bytes, sizeof real);
        return CellValue(types_[i], bytes, length, integer, real);
    }
    void AddRow(sqlite3_stmt* stmt)
    {
        // A block is mostly filled to its cache's block size: its room is made once.
        if (types_.empty()) {
            types_.reserve(static_cast<size_t>(columns_) * reserved_);
            ends_.reserve(static_cast<size_t>(columns_) * reserved_);
        }
        for (int c = 0; c < columns_; ++c) {
            const int type = sqlite3_column_type(stmt, c);
            types_.push_back(static_cast<unsigned char>(type));
            if (type == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(stmt, c);
                bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
            } else if (type == SQLITE_FLOAT) {
                const double v = sqlite3_column_double(stmt, c);
                bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
            } else if (type == SQLITE_BLOB) {
                const void* blob = sqlite3_column_blob(stmt, c);
                bytes_.append(static_cast<const char*>(blob), static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
            } else if (type == SQLITE_TEXT) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                bytes_.append(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
            }
            ends_.push_back(static_cast<unsigned>(bytes_.size()));
        }
        if (types_.size() == static_cast<size_t>(columns_))
            bytes_.reserve(bytes_.size() * reserved_);
    }
    void Reserve(int rows) override { reserved_ = static_cast<size_t>(std::max(1, rows)); }

private:
    int columns_;
    size_t reserved_ = 256;  // rows
    std::string bytes_;
    std::vector<unsigned> ends_;  // by cell, in row order: where its bytes end
    std::vector<unsigned char> types_;
};

class SqliteReading final : public RowReading {
public:
    SqliteReading(sqlite3* handle, PreparedPtr prepared)
        : handle_(handle), prepared_(std::move(prepared)), names_(prepared_->names)
    {
    }
    ~SqliteReading() override { Release(); }

    bool Bind(const std::vector<std::optional<QString>>& values)
    {
        sqlite3_stmt* stmt = prepared_->stmt;
        if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(values.size())) {
            error_ = QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError);
            return false;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            int rc = SQLITE_OK;
            if (values[i]) {
                const QByteArray text = values[i]->toUtf8();
                rc = sqlite3_bind_text(stmt, at, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(stmt, at);
            }
            if (rc != SQLITE_OK) {
                error_ = EngineError(handle_, "Unable to bind parameters", QSqlError::StatementError, rc);
                return false;
            }
        }
        return true;
    }
    const QSqlError& Error() const override { return error_; }
    int Columns() const override { return static_cast<int>(names_.size()); }
    QString Name(int column) const override { return names_.value(column); }
    bool Next(int) override
    {
        if (done_)
            return false;
        if (!prepared_->stmt) {
            error_ = QSqlError(QStringLiteral("Unable to fetch row"),
                               QStringLiteral("a conexão com a base de dados foi fechada durante a leitura"),
                               QSqlError::ConnectionError);
            done_ = true;
            return false;
        }
        const int rc = sqlite3_step(prepared_->stmt);
        if (rc == SQLITE_ROW)
            return true;
        done_ = true;
        if (rc != SQLITE_DONE)
            error_ = EngineError(handle_, "Unable to fetch row", QSqlError::ConnectionError, rc);
        // Read to its end: the statement lets its snapshot go now, not when the reading goes.
        sqlite3_reset(prepared_->stmt);
        return false;
    }
    QVariant Value(int column) const override
    {
        sqlite3_stmt* stmt = prepared_->stmt;
        if (!stmt || done_ || column < 0 || column >= Columns())
            return {};
        // Only the accessor of the cell's own type: another would convert the cell.
        switch (const int type = sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER: return CellValue(type, nullptr, 0, sqlite3_column_int64(stmt, column), 0);
        case SQLITE_FLOAT: return CellValue(type, nullptr, 0, 0, sqlite3_column_double(stmt, column));
        case SQLITE_NULL: return CellValue(type, nullptr, 0, 0, 0);
        case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(stmt, column);
            return CellValue(type, blob, sqlite3_column_bytes(stmt, column), 0, 0);
        }
        default: {
            const unsigned char* text = sqlite3_column_text(stmt, column);
            return CellValue(type, text, sqlite3_column_bytes(stmt, column), 0, 0);
        }
        }
    }
    std::unique_ptr<KeptRows> NewRows() const override { return std::make_unique<SqliteRows>(Columns()); }
    bool AppendRow(KeptRows& rows) const override
    {
        auto* mine = dynamic_cast<SqliteRows*>(&rows);
        if (!mine || !prepared_->stmt || done_)
            return RowReading::AppendRow(rows);
        mine->AddRow(prepared_->stmt);
        return true;
    }

private:
    // A kept check is reset for its next use; any other statement goes.
    void Release()
    {
        if (!prepared_->stmt)
            return;
        if (prepared_->kept) {
            sqlite3_reset(prepared_->stmt);
            sqlite3_clear_bindings(prepared_->stmt);
            prepared_->inUse = false;
            return;
        }
        auto it = Statements().find(handle_);
        if (it != Statements().end())
            Finalize(it->second, prepared_);
    }

    sqlite3* handle_;
    PreparedPtr prepared_;
    QStringList names_;
    QSqlError error_;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<RowReading> OpenSqliteReading(const QSqlDatabase& db, const ReadStatement& statement)
{
    auto* handle = static_cast<sqlite3*>(SqliteConnection(db));
    if (!handle || !db.isOpen())
        return FailedReading(QSqlError(QStringLiteral("Driver not loaded"),
                                       QStringLiteral("a conexão com a base de dados não está aberta"),
                                       QSqlError::ConnectionError));
    QSqlError error;
    PreparedPtr prepared = Prepare(handle, statement.sql, statement.purpose == ReadPurpose::Check, &error);
    if (!prepared)
        return FailedReading(error);
    auto reading = std::make_unique<SqliteReading>(handle, std::move(prepared));
    reading->Bind(statement.values);
    return reading;
}

void ForgetSqliteStatements(const QSqlDatabase& db)
{
    auto* handle = static_cast<sqlite3*>(SqliteConnection(db));
    auto it = Statements().find(handle);
    if (it == Statements().end())
        return;
    for (const PreparedPtr& p : it->second) {
        sqlite3_finalize(p->stmt);
        p->stmt = nullptr;
    }
    Statements().erase(it);
}
