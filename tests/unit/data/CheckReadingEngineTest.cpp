// A check (a key's row, as the screen's validators read it when a field is left), run again and
// again on the engine under test: its statement is prepared once on the connection and reused,
// on PostgreSQL each check after the first is one round trip, on Firebird no check's
// transaction outlives it, a statement that fails to prepare is not kept, and a connection
// opened anew prepares its own.

#include "EngineTestDb.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DriverHandle.h"
#include "toolkit/Exceptions.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

QString Code(int i)
{
    return QString::number(i).rightJustified(21, '0');
}

TestDatabase MakeCustomers()
{
    static QTemporaryDir dir;
    const QString fixture = dir.filePath(QStringLiteral("check-customers.sql"));
    if (!QFile::exists(fixture)) {
        QFile f(fixture);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
            throw std::runtime_error("cannot write the fixture");
        for (int i = 1; i <= 20; ++i)
            f.write(QStringLiteral("INSERT INTO CLIENTE VALUES ('%1', 'F', '%2', 'Cliente %3', 'C%3');\n")
                        .arg(Code(i), QString::number(10000000000LL + i), QString::number(i))
                        .toUtf8());
    }
    return MakeTestDatabase(QStringLiteral("engine_check_reading"), {fixture});
}

std::unique_ptr<TADOIBQuery> Check(TDtmDBGeral& module, const char* sql)
{
    auto q = std::make_unique<TADOIBQuery>(nullptr);
    q->SetModule(&module);
    q->SetSQL({AnsiString::FromBytes(sql)});
    for (const char* name : {"CDCLIENTE", "NMRAZSOCCLIE"}) {
        auto* f = new TADOIBStringField(q.get());
        f->FieldName = AnsiString::FromBytes(name);
        q->ChildDeclared(f);
    }
    return q;
}

const char* const kCheck = "SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE WHERE CDCLIENTE = :P_CDCLIENTE";

// As the screen's validator: the query closed, its value set, opened for a check.
QString RunCheck(TADOIBQuery& q, int code)
{
    q.Close();
    q.ParamByName("P_CDCLIENTE")->SetAsString(AnsiString::FromQString(Code(code)));
    q.Open(ReadPurpose::Check);
    return q.IsEmpty() ? QStringLiteral("(none)") : q.FieldByName("NMRAZSOCCLIE")->AsString().ToQString();
}

// SQLite asks the authorizer about a statement while it compiles it, when it is prepared,
// never when it runs: its SELECTs count preparations. (Setting one makes every statement of
// the connection compile again at its next use: it is set before the first.) It stands in for the module's guard
// meanwhile and, like it, lets a statement only read.
int Selects = 0;
int CountingAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    if (action == SQLITE_SELECT)
        ++Selects;
    return action == SQLITE_READ || action == SQLITE_SELECT || action == SQLITE_FUNCTION ? SQLITE_OK : SQLITE_DENY;
}

// Preparations of kCheck on the module's connection while `run` runs.
template <typename Run>
int SqlitePreparations(TDtmDBGeral& module, Run run)
{
    auto* handle = static_cast<sqlite3*>(SqliteConnection(module.Database()));
    Selects = 0;
    sqlite3_set_authorizer(handle, CountingAuthorizer, nullptr);
    run();
    return Selects;
}

// What libpq sent and received on the connection while `run` ran: round trips (each ends with
// the server's ReadyForQuery) and statements parsed (the client's Parse messages).
struct Traffic {
    int roundTrips = 0;
    int parsed = 0;
};
template <typename Run>
Traffic PgTraffic(TDtmDBGeral& module, Run run)
{
    PGconn* conn = PgConnection(module.Database());
    std::FILE* trace = std::tmpfile();
    PQtrace(conn, trace);
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    run();
    PQuntrace(conn);
    std::rewind(trace);
    Traffic traffic;
    char line[4096];
    while (std::fgets(line, sizeof line, trace)) {
        const std::string text(line);
        if (text.rfind("B\t", 0) == 0 && text.find("\tReadyForQuery") != std::string::npos)
            ++traffic.roundTrips;
        if (text.rfind("F\t", 0) == 0 && text.find("\tParse\t") != std::string::npos)
            ++traffic.parsed;
    }
    std::fclose(trace);
    return traffic;
}

// The statements of `text`'s beginning that the module's attachment holds prepared, by id:
// MON$STATEMENTS lists each statement an attachment has prepared, running or not, under an
// id of its own, so a statement prepared anew shows under another id.
std::vector<qint64> FirebirdStatements(TDtmDBGeral& module, const QString& text)
{
    QSqlQuery q(module.Database());
    q.setForwardOnly(true);
    std::vector<qint64> ids;
    if (!q.prepare(QStringLiteral("SELECT MON$STATEMENT_ID FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = "
                                  "CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH ? ORDER BY 1"))) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return ids;
    }
    q.addBindValue(text);
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    return ids;
}

// The transactions open on the module's attachment, this statement's own among them.
int FirebirdTransactions(TDtmDBGeral& module)
{
    QSqlQuery open(module.Database());
    if (!open.exec(
            QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")) ||
        !open.next()) {
        ADD_FAILURE() << open.lastError().text().toStdString();
        return -1;
    }
    return open.value(0).toInt();
}

const QString kCheckText = QStringLiteral("SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE WHERE");

class CheckReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = MakeCustomers();
        module_ = std::make_unique<TDtmDBGeral>(db_.reader);
        module_->Connect();
    }
    TestDatabase db_;
    std::unique_ptr<TDtmDBGeral> module_;
};

TEST_F(CheckReading, IsPreparedOnceOnAConnectionAndReused)
{
    auto check = Check(*module_, kCheck);
    const auto checks = [&] {
        for (int i = 2; i <= 11; ++i)
            EXPECT_EQ(RunCheck(*check, i), QStringLiteral("Cliente %1").arg(i));
        EXPECT_EQ(RunCheck(*check, 99), QStringLiteral("(none)"));
    };
    switch (EngineUnderTest()) {
    case TestEngine::Sqlite: {
        const int prepared = SqlitePreparations(*module_, [&] {
            EXPECT_EQ(RunCheck(*check, 1), QStringLiteral("Cliente 1"));
            checks();
        });
        EXPECT_EQ(prepared, 1) << "the first check's statement serves every later one";
        break;
    }
    case TestEngine::PostgreSql: {
        ASSERT_EQ(RunCheck(*check, 1), QStringLiteral("Cliente 1"));
        const Traffic traffic = PgTraffic(*module_, checks);
        EXPECT_EQ(traffic.parsed, 0) << "the first check's statement serves every later one";
        EXPECT_EQ(traffic.roundTrips, 11) << "one round trip per check";
        break;
    }
    case TestEngine::Firebird: {
        ASSERT_EQ(RunCheck(*check, 1), QStringLiteral("Cliente 1"));
        const std::vector<qint64> first = FirebirdStatements(*module_, kCheckText);
        ASSERT_EQ(first.size(), 1u) << "the first check's statement, kept";
        checks();
        EXPECT_EQ(FirebirdStatements(*module_, kCheckText), first)
            << "the first check's statement serves every later one";
        // Each check's transaction ends with the check, since one held open all day keeps
        // the server from cleaning up.
        EXPECT_EQ(FirebirdTransactions(*module_), 1) << "only this statement's own transaction";
        break;
    }
    }
}

TEST_F(CheckReading, SeesWhatAnotherSessionCommittedSinceTheCheckBefore)
{
    auto check = Check(*module_, kCheck);
    ASSERT_EQ(RunCheck(*check, 30), QStringLiteral("(none)"));
    QString error;
    ASSERT_TRUE(RunAsOwner(db_,
                           QStringLiteral("INSERT INTO CLIENTE VALUES ('%1', 'F', '20000000030', 'Cliente 30', 'C30')")
                               .arg(Code(30)),
                           &error))
        << error.toStdString();
    EXPECT_EQ(RunCheck(*check, 30), QStringLiteral("Cliente 30"));
}

TEST_F(CheckReading, OnPostgreSqlTheFirstIsPreparedInOneRoundTripMore)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    auto check = Check(*module_, kCheck);
    const Traffic traffic = PgTraffic(*module_, [&] { EXPECT_EQ(RunCheck(*check, 3), QStringLiteral("Cliente 3")); });
    EXPECT_EQ(traffic.parsed, 1);
    EXPECT_EQ(traffic.roundTrips, 2) << "prepared, then run";
}

TEST_F(CheckReading, AConnectionOpenedAnewPreparesItsOwn)
{
    auto check = Check(*module_, kCheck);
    ASSERT_EQ(RunCheck(*check, 1), QStringLiteral("Cliente 1"));
    // A failure makes the module open its connections again at the next use, as after a lost
    // server: the statements kept on the old connection go with it.
    module_->NoteFailure(QSqlError(QStringLiteral("test"), QStringLiteral("test"), QSqlError::StatementError));
    switch (EngineUnderTest()) {
    case TestEngine::Sqlite: {
        // The new connection is guarded like the old, then counted.
        module_->Database();
        const int prepared = SqlitePreparations(*module_, [&] {
            EXPECT_EQ(RunCheck(*check, 2), QStringLiteral("Cliente 2"));
            EXPECT_EQ(RunCheck(*check, 3), QStringLiteral("Cliente 3"));
        });
        EXPECT_EQ(prepared, 1);
        break;
    }
    case TestEngine::PostgreSql: {
        module_->Database();
        const Traffic traffic = PgTraffic(*module_, [&] {
            EXPECT_EQ(RunCheck(*check, 2), QStringLiteral("Cliente 2"));
            EXPECT_EQ(RunCheck(*check, 3), QStringLiteral("Cliente 3"));
        });
        EXPECT_EQ(traffic.parsed, 1);
        break;
    }
    case TestEngine::Firebird: {
        module_->Database();
        EXPECT_TRUE(FirebirdStatements(*module_, kCheckText).empty());
        EXPECT_EQ(RunCheck(*check, 2), QStringLiteral("Cliente 2"));
        const std::vector<qint64> prepared = FirebirdStatements(*module_, kCheckText);
        EXPECT_EQ(prepared.size(), 1u);
        EXPECT_EQ(RunCheck(*check, 3), QStringLiteral("Cliente 3"));
        EXPECT_EQ(FirebirdStatements(*module_, kCheckText), prepared);
        break;
    }
    }
}

TEST_F(CheckReading, AStatementThatFailsToPrepareIsNotKept)
{
    auto bad = Check(*module_, "SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE WHERE NO_SUCH_COLUMN = :P_CDCLIENTE");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            RunCheck(*bad, 1);
            ADD_FAILURE() << "a statement on a column that is not there ran";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().ToQString().contains(QStringLiteral("no_such_column"), Qt::CaseInsensitive))
                << "the engine's message, attempt " << attempt << ": " << e.Message().Bytes();
        }
    }
    // The good statement beside it is read as ever.
    auto check = Check(*module_, kCheck);
    EXPECT_EQ(RunCheck(*check, 4), QStringLiteral("Cliente 4"));
    if (EngineUnderTest() == TestEngine::Sqlite) {
        auto* handle = static_cast<sqlite3*>(SqliteConnection(module_->Database()));
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
            EXPECT_FALSE(QByteArray(sqlite3_sql(s)).contains("NO_SUCH_COLUMN")) << "kept: " << sqlite3_sql(s);
    }
    if (EngineUnderTest() == TestEngine::Firebird) {
        EXPECT_TRUE(
            FirebirdStatements(*module_, QStringLiteral("SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE WHERE NO_SUCH"))
                .empty());
        EXPECT_EQ(FirebirdTransactions(*module_), 1) << "a failed check's transaction ended with it";
    }
}

}  // namespace
