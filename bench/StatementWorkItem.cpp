/*
 * Builds the steps for two measurements of reading: one customer looked up by code a thousand
 * times, and a list read to its end. Each has a side through Reader and a bare side, which tries
 * the connection for a SQLite, PostgreSQL or, for the check, Firebird handle and otherwise falls
 * back on QSqlQuery. The bare check prepares its statement while the step is built, so running the
 * step only executes it; the list steps open their statement anew in each run. A check that does
 * not find exactly one row throws, so a failed lookup is not timed as a fast one.
 */
#include "StatementWorkItem.h"
#include "BarePgStream.h"
#include "BenchCommon.h"

#include "data/DataModule.h"
#include "data/DriverHandle.h"
#include "data/Reader.h"
#include "toolkit/Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <ibase.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// One check's time is the run's divided by this: a run of 20 ms means 20 µs a check.
constexpr int kChecksPerRun = 1000;

// The PostgreSQL branch of BareCheck spells the same statement out with $1 for the question mark;
// a change here has to be made there too, or the sides measure different work.
const QString kCheckSql =
    QStringLiteral("SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE FROM CLIENTE WHERE CDCLIENTE = ?");

[[noreturn]] void NotFound()
{
    throw Exception("the last customer was not found");
}

std::function<void()> ReaderCheck(TDtmDBGeral& module, const QString& code)
{
    // The connection handed in once, as the bare side has it: the data module's look at its
    // connection at each use (on SQLite, a stat of the file's path, ~1.5 µs) is the query's.
    return [code, reader = Reader(module.Database(), &module)] {
        ReadStatement check;
        check.sql = kCheckSql;
        check.values = {code};
        check.purpose = ReadPurpose::Check;
        std::unique_ptr<RowReading> reading = reader.Open(check);
        // Values are turned into strings because the bare checks decode theirs to QString as well.
        int rows = 0;
        for (; reading->Next(); ++rows)
            for (int c = 0; c < reading->Columns(); ++c)
                (void)reading->Value(c).toString();
        if (rows != 1)
            NotFound();
    };
}

// Firebird's C API on the attachment of Qt's driver: one statement prepared once, each check
// in a read-only read-committed transaction of its own, as the reader runs it (a check must see
// what was committed since the one before, and hold no transaction open between checks).
class FirebirdBareCheck {
public:
    // Prepares in a transaction of its own and commits it; the statement handle stays usable in
    // the later transactions. The descriptors point into this object's members, so it must not be
    // copied or moved once built.
    FirebirdBareCheck(isc_db_handle db, const QString& code) : db_(db), value_(code.toUtf8())
    {
        // Room for 8 columns, the size of nulls_ too; the statement returns 4. A longer column
        // list needs both raised.
        out_ = Sqlda(8);
        Begin();
        const QByteArray sql = kCheckSql.toUtf8();
        if (isc_dsql_allocate_statement(status_, &db_, &stmt_) ||
            isc_dsql_prepare(status_, &transaction_, &stmt_, 0, sql.constData(), SQL_DIALECT_V6, out_))
            Throw();
        Commit();
        for (short i = 0; i < out_->sqld; ++i) {
            XSQLVAR& v = out_->sqlvar[i];
            // A VARCHAR arrives with a two-byte length in front that sqllen leaves out: 60 bytes
            // of text need 62. Growing data_ moves the inner vectors but not their heap buffers,
            // so the sqldata pointers already set stay valid.
            data_.emplace_back(static_cast<size_t>(v.sqllen) + 2, '\0');
            v.sqldata = data_.back().data();
            v.sqlind = &nulls_[static_cast<size_t>(i)];
        }
        in_ = Sqlda(1);
        in_->sqld = 1;
        XSQLVAR& p = in_->sqlvar[0];
        const auto length = static_cast<short>(value_.size());
        // The length is measured before the prefix goes in: a code of 6 bytes becomes a buffer of
        // 8 with sqllen 6. The data pointer is taken afterwards, as prepending may reallocate.
        value_.prepend(reinterpret_cast<const char*>(&length), sizeof length);
        p.sqltype = SQL_VARYING;
        p.sqlsubtype = 4;  // UTF-8
        p.sqllen = length;
        p.sqldata = value_.data();
    }
    // Drops the statement but leaves the attachment alone, which belongs to Qt's driver and must
    // still be open here.
    ~FirebirdBareCheck()
    {
        ISC_STATUS_ARRAY ignored;
        isc_dsql_free_statement(ignored, &stmt_, DSQL_drop);
        std::free(out_);
        std::free(in_);
    }
    void operator()()
    {
        Begin();
        if (isc_dsql_execute(status_, &transaction_, &stmt_, SQL_DIALECT_V6, in_))
            Throw();
        int rows = 0;
        // A fetch returns 0 for a row and 100 at the end of the cursor; other codes are errors,
        // reported after the loop.
        ISC_STATUS rc = 0;
        for (; (rc = isc_dsql_fetch(status_, &stmt_, SQL_DIALECT_V6, out_)) == 0; ++rows)
            for (short c = 0; c < out_->sqld; ++c) {
                const XSQLVAR& v = out_->sqlvar[c];
                if (*v.sqlind < 0)
                    continue;
                // The lowest bit of sqltype only marks a nullable column: 449 and 448 are both
                // SQL_VARYING. Other columns are taken as text of the full sqllen bytes, which
                // fits CHAR.
                if ((v.sqltype & ~1) == SQL_VARYING) {
                    short length = 0;
                    std::memcpy(&length, v.sqldata, sizeof length);
                    (void)QString::fromUtf8(v.sqldata + 2, length);
                } else {
                    (void)QString::fromUtf8(v.sqldata, v.sqllen);
                }
            }
        if (rc != 100)
            Throw();
        // Closes the cursor only; the statement stays prepared for the next check.
        if (isc_dsql_free_statement(status_, &stmt_, DSQL_close))
            Throw();
        Commit();
        if (rows != 1)
            NotFound();
    }

private:
    // Zeroed memory for a descriptor of that many variables, released with free in the destructor.
    // sqln is the capacity; sqld, the number in use, is set by the prepare for output and by hand
    // for input.
    static XSQLDA* Sqlda(short vars)
    {
        auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(vars)));
        da->version = SQLDA_VERSION1;
        da->sqln = vars;
        return da;
    }
    void Begin()
    {
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_wait};
        // The layout isc_start_multiple expects for each database: handle address, parameter block
        // length, parameter block. Do not reorder the fields.
        struct {
            isc_db_handle* db;
            int length;
            const char* tpb;
        } teb{&db_, static_cast<int>(sizeof tpb), tpb};
        if (isc_start_multiple(status_, &transaction_, 1, &teb))
            Throw();
    }
    // Success also sets the handle back to zero, which the next Begin needs to start a new
    // transaction.
    void Commit()
    {
        if (isc_commit_transaction(status_, &transaction_))
            Throw();
    }
    [[noreturn]] void Throw()
    {
        char text[512];
        const ISC_STATUS* s = status_;
        QString message;
        // Each call advances s to the next message of the status vector and returns 0 when none is
        // left.
        while (fb_interpret(text, sizeof text, &s))
            message += QString::fromUtf8(text) + QLatin1Char(' ');
        throw EDatabaseError(AnsiString::FromQString(message));
    }

    isc_db_handle db_;
    isc_tr_handle transaction_ = 0;
    isc_stmt_handle stmt_ = 0;
    ISC_STATUS_ARRAY status_ = {};
    QByteArray value_;
    XSQLDA* out_ = nullptr;
    XSQLDA* in_ = nullptr;
    std::vector<std::vector<char>> data_;
    short nulls_[8] = {};
};

// The engine's own prepared statement, prepared once, run again each time.
std::function<void()> BareCheck(TDtmDBGeral& module, const QString& code)
{
    const QSqlDatabase db = module.Database();
    if (auto* handle = static_cast<sqlite3*>(SqliteConnection(db))) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(handle, kCheckSql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK)
            throw EDatabaseError(AnsiString::FromUtf8(sqlite3_errmsg(handle)));
        // std::function copies its target, so the statement is shared and finalized with the last
        // copy, which must go before the connection closes.
        std::shared_ptr<sqlite3_stmt> kept(stmt, sqlite3_finalize);
        const QByteArray value = code.toUtf8();
        return [kept, value] {
            sqlite3_stmt* s = kept.get();
            // SQLITE_STATIC makes SQLite keep the pointer without copying; the bytes live in this
            // closure, which outlasts the execution.
            sqlite3_bind_text(s, 1, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
            int rows = 0;
            for (; sqlite3_step(s) == SQLITE_ROW; ++rows)
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    (void)QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                            sqlite3_column_bytes(s, c));
            // Needed before the next bind, which SQLite refuses on a statement still being
            // stepped. Done before the row test, so a throw leaves the statement reset too.
            sqlite3_reset(s);
            if (rows != 1)
                NotFound();
        };
    }
    if (PGconn* conn = PgConnection(db)) {
        // The name belongs to the server session: preparing it a second time on the same
        // connection is an error, so build this check once per connection.
        PGresult* prepared =
            PQprepare(conn, "kwz_bench_check", "SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE FROM CLIENTE "
                                               "WHERE CDCLIENTE = $1",
                      1, nullptr);
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        PQclear(prepared);
        if (!ok)
            throw EDatabaseError(AnsiString::FromUtf8(PQerrorMessage(conn)));
        const QByteArray value = code.toUtf8();
        return [conn, value] {
            const char* values[] = {value.constData()};
            PGresult* result = PQexecPrepared(conn, "kwz_bench_check", 1, values, nullptr, nullptr, 0);
            // A failed execution counts as -1 rows, which skips the loop and ends in NotFound.
            const int rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : -1;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < PQnfields(result); ++c)
                    (void)QString::fromUtf8(PQgetvalue(result, r, c), PQgetlength(result, r, c));
            PQclear(result);
            if (rows != 1)
                NotFound();
        };
    }
    if (const isc_db_handle handle = FirebirdConnection(db)) {
        auto check = std::make_shared<FirebirdBareCheck>(handle, code);
        return [check] { (*check)(); };
    }
    auto query = std::make_shared<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(kCheckSql))
        throw EDatabaseError(AnsiString::FromQString(query->lastError().text()));
    return [query, code] {
        query->bindValue(0, code);
        if (!query->exec())
            throw EDatabaseError(AnsiString::FromQString(query->lastError().text()));
        if (ReadEveryValue(*query) != 1)
            NotFound();
        // Releases the result but keeps the prepared query for the next bind.
        query->finish();
    };
}

// As a list keeps what it reads: blocks of 256 rows in the reading's form, the last 40 held.
std::function<void()> ReaderListToEnd(TDtmDBGeral& module, const QString& sql)
{
    return [m = &module, sql] {
        const Reader reader(m->Database(), m);
        ReadStatement list;
        list.sql = sql;
        list.purpose = ReadPurpose::ListToEnd;
        std::unique_ptr<RowReading> reading = reader.Open(list);
        std::deque<std::unique_ptr<KeptRows>> blocks;
        qint64 rows = 0;
        while (reading->Next(RowReading::kToTheEnd)) {
            // Rows 0, 256, 512 and so on open a new block before they are appended. Row 10,240
            // opens the 41st, which drops the oldest, so at most 10,240 rows are held.
            if (rows++ % 256 == 0) {
                blocks.push_back(reading->NewRows());
                if (blocks.size() > 40)
                    blocks.pop_front();
            }
            reading->AppendRow(*blocks.back());
        }
        // Next returns false at a failure as well as at the end, so the error is looked at before
        // an empty list is reported.
        if (reading->Error().isValid())
            reader.Fail(reading->Error());
        if (rows == 0)
            throw Exception("the list is empty");
    };
}

std::function<void()> BareListToEnd(TDtmDBGeral& module, const QString& sql)
{
    const QSqlDatabase db = module.Database();
    if (auto* handle = static_cast<sqlite3*>(SqliteConnection(db)))
        return [handle, text = sql.toUtf8()] {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(handle, text.constData(), -1, 0, &s, nullptr) != SQLITE_OK)
                throw EDatabaseError(AnsiString::FromUtf8(sqlite3_errmsg(handle)));
            const int columns = sqlite3_column_count(s);
            qint64 bytes = 0;
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < columns; ++c) {
                    (void)sqlite3_column_text(s, c);
                    // Asked after sqlite3_column_text, so it gives the length of the UTF-8 text.
                    // The sum doubles as the test for an empty list.
                    bytes += sqlite3_column_bytes(s, c);
                }
            sqlite3_finalize(s);
            if (bytes == 0)
                throw Exception("the list is empty");
        };
    if (PgConnection(db))
        return [m = &module, sql] { BarePgStream(m->Database(), sql); };
    return [m = &module, sql] {
        QSqlQuery q = BareQuery(m->Database(), sql, {});
        ReadEveryValue(q);
    };
}

}  // namespace

// Returns an empty function for an item that is not one of these two, so the caller can test the
// result.
std::function<void()> StatementWork(TDtmDBGeral& module, const std::string& item, bool client,
                                    const QString& listSql, const QString& lastCode)
{
    if (item == "stmt-check") {
        // A check takes microseconds, below the figures' resolution: a run is a thousand.
        std::function<void()> check = client ? ReaderCheck(module, lastCode) : BareCheck(module, lastCode);
        return [check] {
            for (int i = 0; i < kChecksPerRun; ++i)
                check();
        };
    }
    if (item == "stmt-list-end")
        return client ? ReaderListToEnd(module, listSql) : BareListToEnd(module, listSql);
    return {};
}
