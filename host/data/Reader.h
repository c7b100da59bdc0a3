#pragma once
// The one way this layer reads rows: a statement, its values and what the rows are for, on a
// connection handed in, read the engine's best way (data/engines/).
//
//   - SQLite: through its C API on the handle that Qt's driver opened (the read-only
//     authorizer set on it holds for these statements too), each cell kept as the engine
//     gives it and made into a QVariant only when it is asked for.
//   - PostgreSQL: through libpq on the handle of Qt's driver: a check as a statement prepared
//     once per connection and run in one round trip; a list through a server-side cursor
//     (data/PgCursor.h); a report's pages through a forward-only cursor; an export through
//     single-row mode (data/PgRowStream.h).
//   - Firebird: a check through its C API on the attachment of Qt's driver, its statement
//     prepared once per attachment, each check in a read-only read-committed transaction of
//     its own; everything else, and any other driver, through Qt's driver, forward only.
//
// The reading owns its read-only transaction (data/ReadOnlyGuard.h): a statement of the
// program's own (a form file's) that runs whole in one round trip needs none of its own on
// PostgreSQL, since the session's transactions are read only and the data module checks that
// when it connects; a user's statement (a report definition), a cursor and a stream run in an
// explicit one. A failure is handed to the data module that serves the connection
// (NoteFailure: the next use reconnects, and a lost server's message is shown once) and
// thrown as EDatabaseError. No value is ever part of a statement's text: every one is bound.

#include "data/KeptRows.h"
#include "data/SearchText.h"
#include "data/TextKind.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class TDtmDBGeral;

// What the rows are for, which decides how the engine is asked for them.
enum class ReadPurpose {
    Check,         // a key's row (or none): the whole result at once, its statement kept prepared
    ListPage,      // a bounded page of a list, read whole
    ListToEnd,     // a list that may be read on to its end and back (a cursor on PostgreSQL)
    ReportPass,    // a report's rows a page at a time, forward only
    ExportStream,  // a report's every row, as soon as possible
    Count,         // the one row of a count
};

// Whose text the statement is: the program's own (a form file's), or a user's (a report
// definition), which always runs inside an explicit read-only transaction.
enum class StatementOrigin { Program, User };

struct ReadStatement {
    QString sql;  // positional "?" placeholders outside quotes and comments
    std::vector<std::optional<QString>> values;  // bound in order; nothing for null
    ReadPurpose purpose = ReadPurpose::ListToEnd;
    StatementOrigin origin = StatementOrigin::Program;
    // ListToEnd: rows that the first batch brings, and rows to skip before them.
    int firstRows = 200;
    int skip = 0;
    // ExportStream: the engine's own text of each value where it can (RowReading::TextKindOf).
    bool serverText = false;
};

// One open reading of a statement's rows, forward only, on the connection it was opened on.
// A reading whose connection was closed meanwhile fails at its next step rather than use a
// freed handle.
class RowReading {
public:
    virtual ~RowReading() = default;
    // The driver's error of the last step, as a QSqlError of Qt's driver would carry it.
    virtual const QSqlError& Error() const = 0;
    virtual int Columns() const = 0;
    virtual QString Name(int column) const = 0;
    // The column of that name, ignoring case (servers fold unquoted names); -1 if none.
    int IndexOf(const QString& name) const;
    QStringList Names() const;
    // Moves to the next row; false at the end or on a failure (Error() then says which).
    // `more`: rows the caller means to read after this one, which a cursor may ask for ahead;
    // kToTheEnd: every row left, though maybe over several calls, others between them. A
    // reading may then keep reading between calls, holding its connection until another
    // statement is to run there (data/HeldConnections.h).
    static constexpr int kToTheEnd = 1 << 30;
    virtual bool Next(int more = 0) = 0;
    virtual QVariant Value(int column) const = 0;
    // An empty block for this reading's rows, and the current row added to one: in the
    // reading's own form when the block is of that form, as QVariants to VariantRows; false,
    // nothing added, for a block of another form (the caller converts it, VariantRows::From).
    virtual std::unique_ptr<KeptRows> NewRows() const;
    virtual bool AppendRow(KeptRows& rows) const;
    // Takes in what a cursor asked for ahead, so that the connection serves other statements
    // between reads; false and Error() on a failure.
    virtual bool Settle() { return true; }
    // Whether ReadAt can read rows again from the reading's own snapshot (a scroll cursor).
    virtual bool ReadsBack() const { return false; }
    // `count` rows from row `first` on (0-based) into `rows` (a block of NewRows()), the
    // reading staying where it stood; false and Error() on a failure.
    virtual bool ReadAt(int first, int count, KeptRows& rows);
    // Whether the reading gives the column's values as the engine's own text, and of which
    // kind: then Text() and IsNull() hold for the current row, and Value() is what Qt's driver
    // makes of that text. Nothing for a column (or a reading) that does not: PostgreSQL's
    // stream of an export asked for the text, for the types that TextKind names.
    virtual std::optional<TextKind> TextKindOf(int) const { return std::nullopt; }
    // The current row's value as the engine's text; valid until the next Next().
    virtual std::string_view Text(int) const { return {}; }
    virtual bool IsNull(int column) const { return Value(column).isNull(); }
};

// Reads on one connection. `module`, when given, is the data module that serves `db`: it is
// told of every failure (and may then open the connection again at its next use).
class Reader {
public:
    explicit Reader(QSqlDatabase db, TDtmDBGeral* module = nullptr);
    const QSqlDatabase& Database() const { return db_; }
    // Opens the reading; throws EDatabaseError with the engine's message (through the data
    // module) when the statement cannot be prepared or run. Nothing is kept of a statement
    // that failed to prepare.
    std::unique_ptr<RowReading> Open(const ReadStatement& statement) const;
    // Every row of the statement (a page), with the columns' names; throws as Open does.
    struct Page {
        QStringList columns;
        std::vector<std::vector<QVariant>> rows;
    };
    Page ReadAll(const ReadStatement& statement) const;
    // Throws EDatabaseError with the text of the failure, told to the data module first.
    [[noreturn]] void Fail(const QSqlError& error) const { Fail(module_, error); }
    [[noreturn]] static void Fail(TDtmDBGeral* module, const QSqlError& error);

    // Whether the connection serves one result at a time (PostgreSQL streams a result, and a
    // second statement would drop the rows of the first): a reader opening a reading there
    // lets another still open go first.
    bool OneResultAtATime() const;
    // The engine's dialect, for the texts that this layer builds around a statement.
    SqlDialect Dialect() const;
    // At most `rows` rows of `sql` from row `offset` on (0-based), skipped by the engine.
    QString Window(const QString& sql, int rows, int offset) const;
    // The rows of `sql` from row `offset` on (0-based), skipped by the engine.
    QString Skipping(const QString& sql, int offset) const;
    // Whether a list's first page is read through a bounded statement of its own (ListPage),
    // the rest by a reading after it, rather than by one reading from the start: on
    // PostgreSQL for a searched list (the server may scan in parallel for a bounded
    // statement, never for a cursor, and a search mostly finds less than a page); on Firebird
    // wherever the statement can be bounded (its client fetches an unbounded statement's rows
    // ahead by the thousand, data/FirebirdRows.h).
    bool ReadsFirstPageBounded(const QString& sql, bool searched) const;
    // Readies the connection for a search's condition (SQLite: its fold function, which
    // belongs to the connection and so is given again to one opened anew).
    void PrepareSearch() const;

private:
    std::unique_ptr<RowReading> OpenOnEngine(const ReadStatement& statement) const;
    QSqlDatabase db_;
    TDtmDBGeral* module_;
};

// The connection is about to be closed or replaced: every statement that this layer keeps
// prepared on it goes first (SQLite's handle cannot close while one lives; a PostgreSQL
// session's prepared statements die with it; Firebird's, with a check's transaction still
// open, would keep the attachment from closing), and a reading still open on it fails at its
// next step. The data module calls it wherever it closes one of its connections.
void ForgetPreparedStatements(const QSqlDatabase& db);
