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

#include <QByteArray>

#include "data/HeldConnections.h"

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
    // A caller that means to read many more (a list read to its end) gets them from a FETCH
    // of that many read a row at a time, as the server makes them, in one run of the cursor
    // rather than one a batch.
    // A caller that means to read every row left says so with `more` = kToTheEnd: those come
    // from a statement of their own (the cursor's, from the last row handed over on), read as
    // the server makes them, without the cursor's FETCH, which the server makes whole before
    // it sends a row. That statement runs until its end, from one call to the next: the
    // connection is held meanwhile (data/HeldConnections.h), and let go, the statement
    // cancelled, whenever anything else is to run there, or the cursor reads back; the next
    // call starts another from where the caller stands. Its rows are taken as long as it
    // gives again, in order, the last rows the cursor handed over (up to 256, as many as the
    // batch just read holds): the statement sees the rows as they are now, the cursor as they
    // were when it was declared, and a plan of its own may order equal keys otherwise;
    // otherwise the cursor reads on itself.
    static constexpr int kToTheEnd = 1 << 30;
    bool Next(int more = 0);
    // Takes in a batch asked for ahead, or ends a stream the caller read only part of (what
    // the server still sends is let go and read again by the next FETCH), so that the
    // connection is free for other statements; false and Error() on a failure. The statement
    // reading every row left stays.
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
    // A FETCH read a row at a time (libpq's single-row mode) is running, and how many of the
    // rows it asked for are yet to come; its current row is batch_'s only one. Until it ends
    // (NextStreamed at its end, Settle, any command of the cursor) the connection can run
    // nothing else.
    bool streaming_ = false;
    int streamLeft_ = 0;
    // Sends a FETCH of `rows` rows read a row at a time; false and Error() on a failure.
    bool StartStream(int rows);
    // The stream's next row into batch_; false at the stream's end, which it takes in.
    bool NextStreamed();
    // Takes in what the stream still sends; the next FETCH begins after the last row handed
    // over all the same (MoveServerToPosition).
    bool EndStream();
    // Moves the cursor on the server back (or on) to the last row handed over, where the next
    // FETCH is to begin, when it stands elsewhere.
    void MoveServerToPosition();
    // Whether a caller meaning to read `more` rows after this one gets the next batch streamed.
    static bool StreamsBatch(int more);
    // The statement of every row left (see kToTheEnd): started, its first row checked against
    // the last one handed over (false, the cursor reading on, when they differ); its next row
    // into batch_ (false at its end); ended early, cancelled and its transaction taken back to
    // the savepoint before it when `keepTransaction`.
    bool StartTail();
    // Whether the statement's next result (a row, or its failure) is there within `ms`.
    static bool ResultWithin(pg_conn* conn, int ms);
    bool NextFromTail();
    void EndTail(bool keepTransaction);
    void EndSavepoint();
    // A row of a stream or of the statement into batch_, handed over.
    void TakeRow(pg_result* row);
    // The same text in every column: the only row of `a` and row `row` of `b`.
    bool SameRow(const pg_result* a, const pg_result* b, int row) const;
    struct Holder final : ConnectionHolder {
        explicit Holder(PgCursor* c) : cursor(c) {}
        void LetGo() override { cursor->EndTail(true); }
        PgCursor* cursor;
    };
    Moves moves_;
    std::vector<QByteArray> valueTexts_;
    std::vector<const char*> valuePointers_;
    // The cursor's statement from a row on: its values, then the rows to skip.
    QByteArray tailSql_;
    bool tail_ = false;
    // The statement's first row did not come back as the cursor gave it: the cursor reads on.
    bool tailRefused_ = false;
    bool tailStarted_ = false;
    Holder holder_;
    // The first batch, read as the cursor was declared, is used up.
    bool pastFirst_ = false;
    // Rows handed over so far, in batches or streamed: the caller stands at most this far.
    int position_ = 0;
    // Where the cursor stands on the server (after this many rows): past position_ after a
    // stream read in part, elsewhere after ReadAt, behind it while a statement reads the rest.
    int serverAt_ = 0;
    bool declared_ = false;
    bool closeOnExit_ = true;
    QSqlError error_;
};
