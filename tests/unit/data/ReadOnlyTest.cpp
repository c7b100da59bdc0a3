// The data module's connection is read only on every engine, and the engine is what refuses:
// a write tried through Database() fails with the engine's own error, and nothing changes.
// Each test runs on the engine under test (KWZ_TEST_ENGINE); the ones about one engine's
// own way of enforcing it are skipped on the others.

#include "EngineTestDb.h"

#include "data/DataModule.h"
#include "data/Db.h"
#include "report/ReportCatalog.h"
#include "report/ReportEngine.h"
#include "toolkit/Exceptions.h"
#include "NamedRow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/registers.sql");

class ReadOnlyEnvironment {
public:
    static TestDatabase& Db()
    {
        static TestDatabase db = MakeTestDatabase(QStringLiteral("engine_readonly"), {kFixture});
        return db;
    }
};

int Count(const QString& table)
{
    const QVariant n = ScalarAsOwner(ReadOnlyEnvironment::Db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return n.isValid() ? n.toInt() : -1;
}

// What the engine says when it refuses a write of the client's connection.
QString RefusalText(TestEngine engine)
{
    switch (engine) {
    case TestEngine::Sqlite: return QStringLiteral("not authorized");
    case TestEngine::PostgreSql: return QStringLiteral("read-only transaction");
    case TestEngine::Firebird: return QStringLiteral("privilege");
    }
    return {};
}

struct WriteCase : NamedRow {
    const char* sql;
};

class ReadOnlyWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ReadOnlyWrite, FailsThroughTheClientsConnectionAndChangesNothing)
{
    const TestEngine engine = EngineUnderTest();
    TestDatabase& db = ReadOnlyEnvironment::Db();
    const int companies = Count(QStringLiteral("EMPRESA"));
    ASSERT_EQ(companies, 2);
    TDtmDBGeral module(db.reader);
    module.Connect();

    QSqlQuery q(module.Database());
    const bool done = q.exec(QString::fromUtf8(GetParam().sql));

    EXPECT_FALSE(done) << GetParam().sql;
    QString text = q.lastError().text();
    // Firebird names a missing grant two ways: "no permission for INSERT access" for data,
    // "There is no privilege for this operation" for metadata.
    if (engine == TestEngine::Firebird)
        text.replace(QStringLiteral("no permission"), QStringLiteral("privilege"));
    EXPECT_TRUE(text.contains(RefusalText(engine), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("EMPRESA")), companies);
    EXPECT_EQ(ScalarAsOwner(db, QStringLiteral("SELECT NMEMPRESA FROM EMPRESA WHERE CDEMPRESA = '01'")).toString(),
              QString::fromUtf8("Rodoviário Ipiranga"));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ReadOnlyWrite,
    ::testing::Values(WriteCase{"insert", "INSERT INTO EMPRESA VALUES ('09', 'Nova', 'Nova Transportes Ltda')"},
                      WriteCase{"update", "UPDATE EMPRESA SET NMEMPRESA = 'Outro' WHERE CDEMPRESA = '01'"},
                      WriteCase{"delete", "DELETE FROM EMPRESA"},
                      WriteCase{"create", "CREATE TABLE INTRUSO (A INTEGER)"}),
    ::testing::PrintToStringParamName());

TEST(ReadOnly, TheOwnersOwnWriteWorksSoTheRefusalIsTheConnections)
{
    // The same statement as the owner, outside the module, goes through: what refused it
    // above is the client's connection, not a broken table.
    TestDatabase db = MakeTestDatabase(QStringLiteral("engine_owner_write"), {kFixture});
    QString error;
    EXPECT_TRUE(RunAsOwner(db, QStringLiteral("INSERT INTO EMPRESA VALUES ('09', 'Nova', 'Nova Ltda')"), &error))
        << error.toStdString();
    EXPECT_EQ(ScalarAsOwner(db, QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt(), 3);
}

TEST(ReadOnlyPostgreSql, TheSessionIsReadOnlyEvenForAUserWhoMayWrite)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    TDtmDBGeral module(db.owner);
    module.Connect();

    QSqlQuery q(module.Database());
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO EMPRESA VALUES ('09', 'Nova', 'Nova Ltda')")));

    EXPECT_TRUE(q.lastError().text().contains(QStringLiteral("read-only transaction")))
        << q.lastError().text().toStdString();
    EXPECT_EQ(Count(QStringLiteral("EMPRESA")), 2);
}

TEST(ReadOnlyPostgreSql, TheReaderCannotWriteEvenInAReadWriteTransaction)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    TDtmDBGeral module(db.reader);
    module.Connect();

    // A session may ask for read-write transactions; the reader's grants still refuse.
    QSqlQuery q(module.Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE")));
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO EMPRESA VALUES ('09', 'Nova', 'Nova Ltda')")));

    EXPECT_TRUE(q.lastError().text().contains(QStringLiteral("permission denied")))
        << q.lastError().text().toStdString();
    EXPECT_EQ(Count(QStringLiteral("EMPRESA")), 2);
}

// A definition reads as the reader, in its read-only transaction; what it must not do writes
// nothing, so only the role's grants stop it: ending another desk's session of the same role,
// waiting on purpose, lifting the role's time limit from inside a query, large objects.
struct ReaderCallCase : NamedRow {
    const char* sql;
};

class ReaderCall : public ::testing::TestWithParam<ReaderCallCase> {};

TEST_P(ReaderCall, IsRefusedByTheServerAndTheOtherDeskKeepsItsSession)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    // Another desk: a session of the same role, outside the data module.
    QSqlDatabase desk = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other-desk"));
    desk.setHostName(db.reader.host);
    desk.setPort(db.reader.port);
    desk.setDatabaseName(db.reader.database);
    desk.setUserName(db.reader.user);
    desk.setPassword(db.readerPassword);
    ASSERT_TRUE(desk.open()) << desk.lastError().text().toStdString();
    {
        TDtmDBGeral module(db.reader);
        module.Connect();
        EXPECT_THROW(
            {
                ReportPass pass(ReportRun::From(QStringLiteral("hostil"), QString::fromUtf8(GetParam().sql), TParams(),
                                                std::nullopt, &module));
                ReportRow row;
                while (pass.Next(row)) {
                }
            },
            EDatabaseError);
        QSqlQuery limit(module.Database());
        ASSERT_TRUE(limit.exec(QStringLiteral("SHOW statement_timeout")) && limit.next());
        EXPECT_EQ(limit.value(0).toString(), QStringLiteral("5min"));
    }
    QSqlQuery alive(desk);
    EXPECT_TRUE(alive.exec(QStringLiteral("SELECT 1"))) << alive.lastError().text().toStdString();
    desk.close();
    desk = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other-desk"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ReaderCall,
    ::testing::Values(
        ReaderCallCase{"terminate_other_desks", "SELECT pid, pg_terminate_backend(pid) AS X FROM pg_stat_activity "
                                                "WHERE usename = current_user AND pid <> pg_backend_pid()"},
        ReaderCallCase{"cancel_other_desks", "SELECT pg_cancel_backend(pid) AS X FROM pg_stat_activity "
                                             "WHERE usename = current_user AND pid <> pg_backend_pid()"},
        ReaderCallCase{"sleep", "SELECT pg_sleep(0.01) AS X"},
        ReaderCallCase{"lift_the_time_limit", "SELECT set_config('statement_timeout', '0', false) AS X"},
        ReaderCallCase{"large_object", "SELECT lo_from_bytea(0, 'x') AS X"},
        ReaderCallCase{"advisory_lock", "SELECT pg_advisory_lock(1) AS X"}),
    ::testing::PrintToStringParamName());

// A user that may end the other desks' sessions is named in the status line at connect; the
// reader made by db/load.sh is not.
TEST(ReadOnlyPostgreSql, AUserThatMayEndOtherSessionsIsNamedAtConnect)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    for (const bool owner : {true, false}) {
        TDtmDBGeral module(owner ? db.owner : db.reader);
        QStringList news;
        module.OnPosition = [&news](const QString&, const QString& text) { news << text; };
        module.Connect();
        const QString said = news.join(QLatin1Char('|'));
        EXPECT_EQ(said.contains(QStringLiteral("pode encerrar as sessões")), owner) << said.toStdString();
        if (owner)
            EXPECT_TRUE(said.contains(QStringLiteral("superusuário"))) << said.toStdString();
    }
}

// A report's statement runs under a time limit of its own, which a setting may lower or raise.
TEST(ReadOnlyPostgreSql, AReportPassRunsUnderItsOwnTimeLimit)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    const int saved = TDtmDBGeral::ReportTimeLimit();
    TDtmDBGeral::SetReportTimeLimit(1);
    {
        TDtmDBGeral module(db.reader);
        module.Connect();
        QElapsedTimer clock;
        clock.start();
        QString message;
        try {
            ReportPass pass(ReportRun::From(QStringLiteral("longo"),
                                            QStringLiteral("SELECT COUNT(*) AS N FROM generate_series(1, 2000000000)"),
                                            TParams(), std::nullopt, &module),
                            ReportPassShape::Rows);
            ReportRow row;
            while (pass.Next(row)) {
            }
        } catch (const EDatabaseError& e) {
            message = e.Message().ToQString();
        }
        EXPECT_TRUE(message.contains(QStringLiteral("statement timeout"))) << message.toStdString();
        EXPECT_LT(clock.elapsed(), 20000);
    }
    TDtmDBGeral::SetReportTimeLimit(1800);
    {
        TDtmDBGeral module(db.reader);
        module.Connect();
        QSqlQuery limit(module.ReportDatabase());
        ASSERT_TRUE(limit.exec(QStringLiteral("SHOW statement_timeout")) && limit.next());
        EXPECT_EQ(limit.value(0).toString(), QStringLiteral("30min"));
    }
    TDtmDBGeral::SetReportTimeLimit(saved);
}

// Connect must refuse, naming the database and not the password.
void ExpectRefused(const DatabaseSettings& settings, const QString& reason)
{
    TDtmDBGeral module(settings);
    try {
        module.Connect();
        ADD_FAILURE() << "a connection that could write was opened";
    } catch (const EDatabaseError& e) {
        const QString text = e.Message().ToQString();
        EXPECT_TRUE(text.contains(settings.Describe())) << text.toStdString();
        EXPECT_TRUE(text.contains(settings.path)) << text.toStdString();
        EXPECT_TRUE(text.contains(reason)) << text.toStdString();
        EXPECT_FALSE(text.contains(settings.password)) << "the password is in the message";
    }
}

TEST(ReadOnlyFirebird, TheServersAdministratorIsRefused)
{
    if (EngineUnderTest() != TestEngine::Firebird)
        GTEST_SKIP() << "Firebird only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    ASSERT_FALSE(db.owner.password.isEmpty());
    ExpectRefused(db.owner, QStringLiteral("administrador"));
}

TEST(ReadOnlyFirebird, AReaderGivenAWriteGrantIsRefused)
{
    if (EngineUnderTest() != TestEngine::Firebird)
        GTEST_SKIP() << "Firebird only";
    for (const char* grantee : {"USER KWZ_LEITOR", "PUBLIC"}) {
        SCOPED_TRACE(grantee);
        TestDatabase db = MakeTestDatabase(QStringLiteral("engine_granted"), {kFixture});
        QString error;
        ASSERT_TRUE(RunAsOwner(db, QStringLiteral("GRANT INSERT ON CLIENTE TO %1").arg(QLatin1String(grantee)), &error))
            << error.toStdString();
        ExpectRefused(db.reader, QStringLiteral("I CLIENTE"));
    }
}

TEST(ReadOnlyFirebird, TheReadersOwnGrantsAreSelectOnly)
{
    if (EngineUnderTest() != TestEngine::Firebird)
        GTEST_SKIP() << "Firebird only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    EXPECT_EQ(ScalarAsOwner(db, QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'KWZ_LEITOR' "
                                               "AND RDB$PRIVILEGE <> 'S'"))
                  .toInt(),
              0);
    EXPECT_EQ(ScalarAsOwner(db, QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'KWZ_LEITOR' "
                                               "AND RDB$PRIVILEGE = 'S'"))
                  .toInt(),
              9);
}

TEST(ReadOnlySqlite, TheFileIsOpenedReadOnlyEvenWhenItCouldBeWritten)
{
    if (EngineUnderTest() != TestEngine::Sqlite)
        GTEST_SKIP() << "SQLite only";
    TestDatabase db = MakeTestDatabase(QStringLiteral("engine_sqlite_writable"), {kFixture});
    ASSERT_TRUE(QFileInfo(db.reader.path).isWritable());
    TDtmDBGeral module(db.reader);
    module.Connect();

    QSqlQuery q(module.Database());
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO EMPRESA VALUES ('09', 'Nova', 'Nova Ltda')")));

    EXPECT_EQ(ScalarAsOwner(db, QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt(), 2);
}

// Statements that a report definition or a screen's query could hold, run as the client runs
// them: through the screen's query and through the report runner's pass, as the user that
// could write where there is one, so that only the client's own guard stands in the way.
struct HostileCase : NamedRow {
    const char* sql;  // %1: a path in a fresh temporary folder
    bool sqliteOnly;
};

class HostileStatement : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileStatement, NeitherTheQueryNorTheReportWritesAnything)
{
    const TestEngine engine = EngineUnderTest();
    if (GetParam().sqliteOnly && engine != TestEngine::Sqlite)
        GTEST_SKIP() << "SQLite only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    // Firebird refuses its owner a connection at all: there the reader is the one to try.
    TDtmDBGeral module(engine == TestEngine::Firebird ? db.reader : db.owner);
    module.Connect();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("copy.sqlite"));
    const QString sql = QString::fromUtf8(GetParam().sql).arg(target);

    TComponent owner(nullptr);
    auto* query = new TADOIBQuery(&owner);
    query->SetModule(&module);
    query->SetSQL({AnsiString::FromQString(sql)});
    EXPECT_THROW(query->Open(), EDatabaseError) << sql.toStdString();
    query->Close();
    EXPECT_THROW(
        {
            ReportPass pass(ReportRun::From(QStringLiteral("hostile"), sql, TParams(), std::nullopt, &module));
            ReportRow row;
            while (pass.Next(row)) {
            }
        },
        EDatabaseError)
        << sql.toStdString();

    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(Count(QStringLiteral("EMPRESA")), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, HostileStatement,
    ::testing::Values(HostileCase{"vacuum_into", "VACUUM INTO '%1'", true},
                      HostileCase{"attach", "ATTACH DATABASE '%1' AS copia", true},
                      HostileCase{"pragma", "PRAGMA journal_mode = DELETE", true},
                      HostileCase{"two_statements", "SELECT CDEMPRESA FROM EMPRESA; DELETE FROM EMPRESA", false},
                      HostileCase{"two_statements_comment",
                                  "SELECT CDEMPRESA FROM EMPRESA /* ; */ ; -- x\nDELETE FROM EMPRESA", false},
                      HostileCase{"delete", "DELETE FROM EMPRESA", false}),
    ::testing::PrintToStringParamName());

// A report definition that is not one query is refused before anything reaches the engine,
// with its file and line: on Firebird neither the reader's password nor an EXECUTE BLOCK
// hidden behind a q'{...}' text gets through.
struct DefinitionCase : NamedRow {
    const char* sql;     // from line 6 of the file
    const char* reason;  // a part of the refusal
    int line;            // the file's line it names
};

class RefusedDefinition : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(RefusedDefinition, IsRefusedBeforeItIsSentNamingItsFileAndLine)
{
    TestDatabase& db = ReadOnlyEnvironment::Db();
    TDtmDBGeral module(db.reader);
    module.Connect();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hostil.kwzrpt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[report]\ncode = T\ntitle = Hostil\n\n[sql]\n") + GetParam().sql + "\n");
    }
    const ReportDefinition definition = ReportCatalog::Read(file);
    QString message;
    try {
        ReportPass pass(ReportRun::From(definition.title, definition.sql, TParams(), definition, &module));
        ReportRow row;
        while (pass.Next(row)) {
        }
    } catch (const EDatabaseError& e) {
        message = e.Message().ToQString();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("%1:%2: ").arg(file).arg(GetParam().line))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().reason))) << message.toStdString();

    // The reader still signs in with its password, and its query still runs.
    TDtmDBGeral again(db.reader);
    again.Connect();
    ReportPass pass(ReportRun::From(QStringLiteral("t"), QStringLiteral("SELECT CDEMPRESA FROM EMPRESA"), TParams(),
                                    std::nullopt, &again));
    ReportRow row;
    int rows = 0;
    while (pass.Next(row))
        ++rows;
    EXPECT_EQ(rows, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, RefusedDefinition,
    ::testing::Values(
        DefinitionCase{"alter_current_user", "ALTER CURRENT USER SET PASSWORD 'trocada'", "não ALTER", 6},
        DefinitionCase{"execute_block_behind_q_text",
                       "EXECUTE BLOCK RETURNS (X VARCHAR(10)) AS\nDECLARE S VARCHAR(10) = q'{'}';\nBEGIN\n"
                       "  X = S;\n  SUSPEND;\nEND",
                       "não EXECUTE", 6},
        DefinitionCase{"second_statement_after_q_text",
                       "SELECT CDEMPRESA FROM EMPRESA\n-- q'{'}'\n;\nALTER CURRENT USER SET PASSWORD 'trocada'",
                       "mais de um comando", 9},
        DefinitionCase{"set", "SET statement_timeout = 0", "não SET", 6},
        DefinitionCase{"execute_procedure", "\n\nEXECUTE PROCEDURE P", "não EXECUTE", 8}),
    ::testing::PrintToStringParamName());

TEST(ReadOnly, OneStatementWithItsSemicolonAndCommentsStillRuns)
{
    TestDatabase& db = ReadOnlyEnvironment::Db();
    TDtmDBGeral module(db.reader);
    module.Connect();
    TComponent owner(nullptr);
    auto* query = new TADOIBQuery(&owner);
    query->SetModule(&module);
    query->SetSQL({"SELECT CDEMPRESA /* ; */ FROM EMPRESA -- ;", "WHERE NMEMPRESA <> ';' ORDER BY CDEMPRESA;"});

    query->Open();

    EXPECT_EQ(query->FetchedRows(), 2);
}

TEST(ReadOnlyPostgreSql, AStatementThatTurnsTheDefaultOffLeavesTheNextOneReadOnly)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    TestDatabase& db = ReadOnlyEnvironment::Db();
    // The owner may write: only the read-only transaction can stop the DELETE.
    TDtmDBGeral module(db.owner);
    module.Connect();
    TComponent owner(nullptr);
    auto* query = new TADOIBQuery(&owner);
    query->SetModule(&module);

    query->SetSQL({"SELECT set_config('default_transaction_read_only', 'off', false) AS X"});
    query->Open();
    query->SetSQL({"SELECT current_setting('transaction_read_only') AS X"});
    query->Open();
    EXPECT_EQ(query->ValueAt(0, 0).toString(), "on");
    query->SetSQL({"WITH D AS (DELETE FROM EMPRESA RETURNING CDEMPRESA) SELECT CDEMPRESA FROM D"});
    EXPECT_THROW(query->Open(), EDatabaseError);
    query->Close();
    {
        const std::string deleting = "WITH D AS (DELETE FROM EMPRESA RETURNING CDEMPRESA) SELECT CDEMPRESA FROM D";
        EXPECT_THROW(ReportPass(ReportRun::From(QStringLiteral("hostile"), QString::fromStdString(deleting), TParams(),
                                                std::nullopt, &module)),
                     EDatabaseError);
    }

    EXPECT_EQ(Count(QStringLiteral("EMPRESA")), 2);
}

}  // namespace
