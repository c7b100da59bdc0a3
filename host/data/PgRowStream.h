#pragma once
// A statement's rows read from PostgreSQL one at a time (libpq's single-row mode) on the
// connection of Qt's driver, each value as the text the server wrote, in UTF-8 (the driver
// sets the connection's encoding) and dates in ISO form (the driver's DateStyle).
//
// For a reader that writes the values out again as text, a whole-table CSV export above all:
// Qt's driver would turn each NUMERIC into a double and each text into UTF-16, which the
// writer then turns back, a cost as large as the fetch itself on a million rows.
//
// The statement is prepared (the unnamed statement) and described before it runs, so that a
// reader can see the columns' types and choose another way for a type it does not know
// without the statement having run. Every value is bound ($1, $2, ...: "?" placeholders
// numbered as PgCursor numbers them), never spliced into the text. The stream runs inside
// the connection's transaction (ReadOnlyTransaction). While it is open the connection serves
// nothing else: its owner closes it before anyone runs another statement there.

#include "data/TextKind.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <optional>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;
class QSqlDriver;

class PgRowStream final {
public:
    // Prepares and describes `sql`; check Error() after. Nothing runs until Start().
    PgRowStream(const QSqlDatabase& db, const QString& sql, const std::vector<std::optional<QString>>& values);
    // A stream left before its end (an export cancelled or failed) asks the server to stop
    // the statement (a cancel request, as libpq sends it on a connection of its own) and
    // then reads what the server still sends, up to the cancel's error, so that the
    // connection serves the next statement at once: read to its end instead, a million rows
    // kept the caller a third of a second and more.
    ~PgRowStream();
    PgRowStream(const PgRowStream&) = delete;
    PgRowStream& operator=(const PgRowStream&) = delete;

    // The server's message of the step that failed, as a QSqlError of Qt's driver carries it.
    const QSqlError& Error() const { return error_; }
    int Columns() const { return static_cast<int>(names_.size()); }
    const QString& Name(int column) const { return names_[static_cast<size_t>(column)]; }
    // The column's type, the server's number for it (pg_type.oid).
    unsigned Type(int column) const { return types_[static_cast<size_t>(column)]; }

    // Runs the statement; false, and Error() set, when it cannot be sent.
    bool Start();
    // The next row; false at the end and on a failure (Error() says which).
    bool Next();
    bool IsNull(int column) const;
    // The value's text as the server wrote it; valid until the next Next().
    std::string_view Text(int column) const;

private:
    // The connection's handle, or null (and Error() set) once the connection the stream was
    // prepared on is closed or removed: its handle may be freed by then.
    pg_conn* Connection();
    void Fail(const QString& text);
    void FailWith(pg_result* result);
    void Drain();
    // Asks the server to stop the statement running, then drains what it still sends.
    void Stop();

    QSqlDatabase db_;
    QSqlDriver* driver_ = nullptr;
    pg_conn* conn_ = nullptr;
    std::vector<QByteArray> values_;
    std::vector<const char*> pointers_;
    std::vector<QString> names_;
    std::vector<unsigned> types_;
    pg_result* row_ = nullptr;
    bool running_ = false;  // results of the statement are still to be read
    QSqlError error_;
};

// What a value of a PostgreSQL type is for a writer of texts: a text, an integer, a decimal
// number (NUMERIC), a date; nothing for any other type.
std::optional<TextKind> PgTextKindOf(unsigned type);

// The value Qt's driver (QPSQL, default precision policy) makes of the server's text of a
// value (PgTextValue); `null` gives the driver's typed null. `text` is one of the stream's
// values, which libpq ends with a NUL.
QVariant PgDriverValue(unsigned type, std::string_view text, bool null = false);
