// The client started on a database it cannot open: a wrong password, a host that refuses,
// a host that does not exist, a file that is not there. It ends with exit code 2 and one
// clear message that names the database and never holds the password.

#include "EngineTestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ClientRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

const QString kScenario = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/company-check.scn");

// The client in scenario mode, so that the failure goes to stderr, not to a message box. An
// empty database is the demo database, asked for with --demo, in dataHome's kwz-client folder
// when one is given.
ClientRun StartClient(const QString& database, const QString& password, const QString& dataHome = {})
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.isEmpty() ? home.filePath(QStringLiteral("data")) : dataHome);
    env.insert(QStringLiteral("KWZ_DB_PASSWORD"), password);
    // No password file of the machine's user stands in for the one the test gives.
    env.insert(QStringLiteral("PGPASSFILE"), home.filePath(QStringLiteral("no-pgpass")));
    for (const char* loaderSecret :
         {"KWZ_TEST_PG_ADMIN_PASSWORD", "KWZ_TEST_FB_ADMIN_PASSWORD", "PGPASSWORD", "ISC_PASSWORD"})
        env.remove(QString::fromLatin1(loaderSecret));
    QProcess client;
    client.setProcessEnvironment(env);
    QStringList arguments{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--scenario"),
                          kScenario};
    if (!database.isEmpty())
        arguments << QStringLiteral("--database") << database;
    else
        arguments << QStringLiteral("--demo");
    client.start(QStringLiteral(KWZ_CLIENT), arguments);
    ClientRun run;
    if (!client.waitForFinished(60000)) {
        client.kill();
        client.waitForFinished();
        run.errors = QStringLiteral("the client did not end");
        return run;
    }
    run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    run.output = QString::fromLocal8Bit(client.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(client.readAllStandardError());
    return run;
}

void ExpectStartFailure(const QString& database, const QString& password)
{
    const ClientRun run = StartClient(database, password);

    EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
    const DatabaseSettings settings = DatabaseSettings::FromUrl(database);
    const QString name = settings.engine == DatabaseSettings::Engine::PostgreSql ? settings.database : settings.path;
    EXPECT_TRUE(run.errors.contains(settings.Describe())) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(settings.host)) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(name)) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Não foi possível abrir a base de dados")))
        << run.errors.toStdString();
    EXPECT_EQ(run.errors.count(QStringLiteral("kwz-client: ")), 1) << run.errors.toStdString();
    if (!password.isEmpty())
        EXPECT_FALSE(run.errors.contains(password)) << "the password is in the message";
}

// The test database's URL with another host or port.
QString WithServer(const QString& url, const QString& host, int port)
{
    QUrl u(url);
    u.setHost(host);
    u.setPort(port);
    return u.toString();
}

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/registers.sql");

TEST(StartupFailure, AWrongPasswordEndsTheClientWithCode2)
{
    const TestEngine engine = EngineUnderTest();
    if (!IsServer(engine))
        GTEST_SKIP() << "the embedded engine has no password";
    const TestDatabase db = MakeTestDatabase(QStringLiteral("engine_startup"), {kFixture});

    ExpectStartFailure(db.url, db.readerPassword + QStringLiteral("-wrong-\u00e7"));
}

// With no password anywhere, the message says where the client takes one, beside the
// server's own words.
TEST(StartupFailure, NoPasswordSaysWhereOneIsGiven)
{
    const TestEngine engine = EngineUnderTest();
    if (!IsServer(engine))
        GTEST_SKIP() << "the embedded engine has no password";
    const TestDatabase db = MakeTestDatabase(QStringLiteral("engine_startup"), {kFixture});

    const ClientRun run = StartClient(db.url, QString());

    EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Nenhuma senha foi indicada: defina-a em KWZ_DB_PASSWORD")))
        << run.errors.toStdString();
    EXPECT_EQ(run.errors.count(QStringLiteral("kwz-client: ")), 1) << run.errors.toStdString();
}

TEST(StartupFailure, TheRightPasswordStartsTheClientAndChecksACode)
{
    // The same run with the right password passes, so the failures of the other tests are
    // the password's and the servers'.
    const TestEngine engine = EngineUnderTest();
    const TestDatabase db = MakeTestDatabase(QStringLiteral("engine_startup_ok"), {kFixture});

    const ClientRun run = StartClient(db.url, db.readerPassword);

    EXPECT_EQ(run.exitCode, 0) << EngineName(engine) << ": " << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("3 passed, 0 failed"))) << run.output.toStdString();
}

TEST(StartupFailure, AHostThatRefusesEndsTheClientWithCode2)
{
    const TestEngine engine = EngineUnderTest();
    if (!IsServer(engine))
        GTEST_SKIP() << "the embedded engine has no host";
    const TestDatabase db = MakeTestDatabase(QStringLiteral("engine_startup"), {kFixture});

    // Port 1 on the loopback interface: nothing listens there, the connection is refused.
    ExpectStartFailure(WithServer(db.url, QStringLiteral("127.0.0.1"), 1), db.readerPassword);
}

TEST(StartupFailure, AHostThatDoesNotExistEndsTheClientWithCode2)
{
    const TestEngine engine = EngineUnderTest();
    if (!IsServer(engine))
        GTEST_SKIP() << "the embedded engine has no host";
    const TestDatabase db = MakeTestDatabase(QStringLiteral("engine_startup"), {kFixture});

    // .invalid is never a real name (RFC 2606), so the look-up fails at once.
    ExpectStartFailure(WithServer(db.url, QStringLiteral("kwz-no-such-host.invalid"), db.reader.port),
                       db.readerPassword);
}

TEST(StartupFailure, AMissingFileEndsTheClientWithCode2)
{
    if (EngineUnderTest() != TestEngine::Sqlite)
        GTEST_SKIP() << "SQLite only";
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.sqlite"));

    const ClientRun run = StartClient(missing, {});

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(missing)) << run.errors.toStdString();
}

// A damaged file the user named is the user's: refused, named, and left as it was. The
// demo database, the client's own, is kept aside and made again (DemoDatabaseTest).
TEST(StartupFailure, ADamagedFileIsRefusedAndLeftAsItWas)
{
    if (EngineUnderTest() != TestEngine::Sqlite)
        GTEST_SKIP() << "SQLite only";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.sqlite"));
    const QByteArray bytes = QByteArray("SQLite format 3") + QByteArray(8192, '\xA5');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    const ClientRun run = StartClient(path, {});

    EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(path)) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("não é uma base SQLite legível"))) << run.errors.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("damaged.sqlite")});
}

TEST(StartupFailure, ADamagedDemoDatabaseIsMadeAgainAndTheClientRunsOnIt)
{
    if (EngineUnderTest() != TestEngine::Sqlite)
        GTEST_SKIP() << "SQLite only";
    QTemporaryDir dataHome;
    ASSERT_EQ(StartClient({}, {}, dataHome.path()).exitCode, 0);
    const QString demo = dataHome.filePath(QStringLiteral("kwz-client/demo.sqlite"));
    {
        QFile f(demo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 3));
    }

    const ClientRun run = StartClient({}, {}, dataHome.path());

    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString() << run.output.toStdString();
    EXPECT_EQ(run.errors.count(QStringLiteral("base de demonstração estava danificada")), 1) << run.errors.toStdString();
    EXPECT_EQ(QDir(dataHome.filePath(QStringLiteral("kwz-client"))).entryList({QStringLiteral("demo.sqlite.damaged-*")}).size(), 1);
}

// The client holds the password in its memory: killed by a signal that would dump core, it
// leaves none, even where core files are allowed and written to its working folder.
TEST(StartupFailure, TheClientLeavesNoCoreDump)
{
    if (EngineUnderTest() != TestEngine::Sqlite)
        GTEST_SKIP() << "SQLite only";
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("none.sqlite")));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Outside scenario mode the failure stays on screen in a message box: the client is
        // then alive, past its start, when the signal comes.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        if (::chdir(folder.constData()) != 0)
            ::_exit(127);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::setenv("XDG_CONFIG_HOME", folder.constData(), 1);
        ::setenv("KWZ_DB_PASSWORD", "s3cr3t-value", 1);
        ::execl(KWZ_CLIENT, KWZ_CLIENT, "-platform", "offscreen", "--database", missing.constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    QByteArray errors;
    char buffer[4096];
    pollfd watch{pipeFds[0], POLLIN, 0};
    for (int i = 0; i < 600 && !errors.contains("kwz-client: "); ++i) {
        if (::poll(&watch, 1, 100) > 0) {
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            errors.append(buffer, n);
        }
    }
    ::kill(pid, SIGABRT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipeFds[0]);

    ASSERT_TRUE(errors.contains("kwz-client: ")) << errors.toStdString();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("core*")}, QDir::Files).isEmpty());
}

}  // namespace
