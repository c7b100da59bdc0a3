#pragma once
// A server-side cursor on a PostgreSQL connection of Qt's driver, for reading a long result a
// batch at a time without running its statement again.
//
// Qt's QPSQL driver prepares every statement with SQL-level PREPARE, which cannot hold a
// DECLARE, and reads a result whole into memory; so the cursor talks to libpq on the driver's
// own handle: `DECLARE ... SCROLL CURSOR` through PQexecParams with every value bound ($1,
// $2, ...; never spliced into the text), then FETCH in batches. It lives inside the
// transaction of the connection (ReadOnlyTransaction), as a cursor must: outside one the
// server refuses it, and through a pooler in transaction mode the transaction, and so the
// cursor, must stay on one server session (docs/servers.md).
//
// Each use asks the connection for its handle again: once a connection is closed or removed
// (the data module opens a new one after a failure) Qt's driver has none, so a cursor of the
// old connection fails with a message rather than use a freed handle. Values come as Qt's driver gives them
// (data/PgTextValue.h), or as the server's text for whoever keeps many rows (data/PgTextRows.h).

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;
class PgTextRows;
class ReadOnlyTransaction;

class PgCursor final {
public:
    // Whether the cursor may move back (ReadAt). A cursor that only moves forward lets the
    // server hand rows over as its plan makes them; one that may move back keeps every row
    // it has handed over, on disk past work_mem, when the plan cannot run backward.
    enum class Moves { BackAndForth, ForwardOnly };

    // Declares the cursor for `sql`, whose placeholders are positional "?" outside quotes
    // and comments, bound in order to `values` (nothing for null), moves past its first
    // `skip` rows and reads the next `firstRows`. Check Error() after. When `transaction` is
    // to be begun by the first command (ReadOnlyTransaction::BeginWithFirstCommand), its
    // BEGIN goes with the DECLARE in one round trip.
    PgCursor(const QSqlDatabase& db, const QString& sql, const std::vector<std::optional<QString>>& values,
             int firstRows, int skip = 0, Moves moves = Moves::BackAndForth,
             ReadOnlyTransaction* transaction = nullptr);
    ~PgCursor();
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;

    // The driver's error of the last step, as a QSqlError of Qt's driver would carry it.
    const QSqlError& Error() const { return error_; }
    int Columns() const { return static_cast<int>(names_.size()); }
    // The column of that name, ignoring case (the server folds unquoted names); -1 if none.
    int IndexOf(const QString& name) const;
    // The name of a column as the server gives it.
    QString Name(int column) const { return names_.value(column); }

    // Moves to the next row, fetching the next batch when this one is used up; false at the
    // end or on a failure (Error() then says which). `more`: how many rows the caller means
    // to read after this one. When they reach this batch's end the next is asked for at once,
    // without waiting, so that the server makes it while this one is read; until it is taken
    // in (by Settle(), or any command of the cursor) the connection can run nothing else.
    bool Next(int more = 0);
    // Takes in a batch asked for ahead, so that the connection is free for other
    // statements; false and Error() on a failure.
    bool Settle();
    QVariant Value(int column) const;
    // The current row's values, as the server's text, added to `rows`.
    void AppendRow(PgTextRows& rows) const;
    // The columns' type numbers (pg_type.oid), which PgTextRows converts by.
    const std::vector<unsigned>& Types() const { return types_; }

    // `count` rows from row `first` on (0-based), read again from the cursor, which then
    // stands where it stood, added to `rows`. Fewer rows at the end; false and Error() on a
    // failure (some rows may have been added).
    bool ReadAt(int first, int count, PgTextRows& rows);

    // The transaction ends right after: the server closes the cursor with it, so the
    // destructor sends nothing.
    void EndsWithTransaction() { closeOnExit_ = false; }

    // The same text with "?" placeholders numbered as PostgreSQL wants them ($1, $2, ...).
    static QString Numbered(const QString& sql);

private:
    // The connection's handle, or null (and Error() set) when it is no longer the one the
    // cursor was declared on.
    pg_conn* Connection();
    pg_conn* Handle() const;
    // Runs a command of the cursor; the result or null with Error() set.
    pg_result* Command(const QByteArray& text, int nParams = 0, const char* const* values = nullptr);
    bool FetchBatch(int rows);
    // The transaction's BEGIN and the DECLARE, in one pipeline; the DECLARE's result or null
    // with Error() set.
    pg_result* BeginAndDeclare(ReadOnlyTransaction& transaction, const QByteArray& declare, int nParams,
                               const char* const* values);
    // The result of a command, or null (and Error() set) when it failed.
    pg_result* Checked(pg_conn* conn, pg_result* result);
    // Sends the FETCH of the next batch without waiting for it.
    void AskAhead();
    void Fail(const QString& text);
    void AppendRow(pg_result* result, int row, PgTextRows& rows) const;

    QSqlDatabase db_;
    pg_conn* declaredOn_ = nullptr;
    QByteArray name_;
    QStringList names_;
    std::vector<unsigned> types_;
    pg_result* batch_ = nullptr;
    int batchRow_ = -1;
    int batchRows_ = 0;
    // The server has handed over its last row.
    bool lastBatch_ = false;
    // Rows asked for ahead and not yet taken in (0: nothing running), and the batch taken in.
    int asked_ = 0;
    pg_result* ahead_ = nullptr;
    // The first batch, read as the cursor was declared, is used up.
    bool pastFirst_ = false;
    // Rows the server has handed over so far: the cursor stands after this many.
    int position_ = 0;
    bool declared_ = false;
    bool closeOnExit_ = true;
    QSqlError error_;
};
