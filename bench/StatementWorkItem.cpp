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

#include <libpq-fe.h>
#include <sqlite3.h>

#include <deque>
#include <memory>

namespace {

constexpr int kChecksPerRun = 1000;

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
        int rows = 0;
        for (; reading->Next(); ++rows)
            for (int c = 0; c < reading->Columns(); ++c)
                (void)reading->Value(c).toString();
        if (rows != 1)
            NotFound();
    };
}

// The engine's own prepared statement, prepared once, run again each time.
std::function<void()> BareCheck(TDtmDBGeral& module, const QString& code)
{
    const QSqlDatabase db = module.Database();
    if (auto* handle = static_cast<sqlite3*>(SqliteConnection(db))) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(handle, kCheckSql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK)
            throw EDatabaseError(AnsiString::FromUtf8(sqlite3_errmsg(handle)));
        std::shared_ptr<sqlite3_stmt> kept(stmt, sqlite3_finalize);
        const QByteArray value = code.toUtf8();
        return [kept, value] {
            sqlite3_stmt* s = kept.get();
            sqlite3_bind_text(s, 1, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
            int rows = 0;
            for (; sqlite3_step(s) == SQLITE_ROW; ++rows)
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    (void)QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                            sqlite3_column_bytes(s, c));
            sqlite3_reset(s);
            if (rows != 1)
                NotFound();
        };
    }
    if (PGconn* conn = PgConnection(db)) {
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
            const int rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : -1;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < PQnfields(result); ++c)
                    (void)QString::fromUtf8(PQgetvalue(result, r, c), PQgetlength(result, r, c));
            PQclear(result);
            if (rows != 1)
                NotFound();
        };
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
        while (reading->Next(1 << 20)) {
            if (rows++ % 256 == 0) {
                blocks.push_back(reading->NewRows());
                if (blocks.size() > 40)
                    blocks.pop_front();
            }
            reading->AppendRow(*blocks.back());
        }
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
