// kwz-client --check, run as a system administrator runs it: without a display, one line per
// item, "ok" or the reason, exit 0 only when every line holds, and never the password.

#include "EngineTestDb.h"
#include "NamedRow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// KWZ_SOURCE_DIR must expand to a string literal, because the path is joined to it by literal
// concatenation.
const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/registers.sql");

// exitCode stays -1 when the client is killed after the wait or ends by a signal, so such a run
// matches neither the 0 nor the 1 the tests expect. After a failed wait, lines stays empty and ms
// stays 0.
struct CheckRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
    qint64 ms = 0;
};

// A desk of its own: the user's and the system's settings folders and the data folder under
// `home`; the system's file is home/etc/kwz-client/kwz-client.ini.
class Desk {
public:
    // The three folders match the XDG variables that Check sets, so the client finds its settings
    // and data here and not in the home of whoever runs the tests.
    Desk()
    {
        QDir().mkpath(home_.filePath(QStringLiteral("config/kwz-client")));
        QDir().mkpath(home_.filePath(QStringLiteral("etc/kwz-client")));
        QDir().mkpath(home_.filePath(QStringLiteral("data")));
    }
    QString SystemFile() const { return home_.filePath(QStringLiteral("etc/kwz-client/kwz-client.ini")); }
    QString Path(const QString& relative) const { return home_.filePath(relative); }
    // Missing folders are made on the way, so a case may name a file in a new folder. The mode is
    // set by chmod after the file is closed, because the umask cuts the mode a file is created
    // with: under 022 a wanted 0666 would come out as 0644.
    void Write(const QString& file, const QString& content, mode_t mode = 0644) const
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content.toUtf8());
        f.close();
        ::chmod(QFile::encodeName(file).constData(), mode);
    }
    // Runs the client on top of the test runner's environment, with the folders redirected and the
    // variables that could change the result taken out. A password given here goes in after the
    // removal; in the other order it would be removed again.
    CheckRun Check(const QStringList& arguments, const QString& password = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home_.filePath(QStringLiteral("etc")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        // The display variables go so that a developer's desktop session does not hide a need for
        // a display. The password variables go so that a run cannot succeed with a password the
        // test did not give.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KWZ_TEST_PG_ADMIN_PASSWORD",
                                 "KWZ_TEST_FB_ADMIN_PASSWORD", "PGPASSWORD", "ISC_PASSWORD", "KWZ_DB_PASSWORD"})
            env.remove(QString::fromLatin1(name));
        // Without a password the variable is left unset, not set to an empty text.
        if (!password.isEmpty())
            env.insert(QStringLiteral("KWZ_DB_PASSWORD"), password);
        QProcess client;
        client.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        client.start(QStringLiteral(KWZ_CLIENT), QStringList{QStringLiteral("--check")} + arguments);
        CheckRun run;
        // The wait also returns false when the program could not be started, so both cases end
        // here with the same text. The second wait lets the killed process end before the QProcess
        // is destroyed.
        if (!client.waitForFinished(60000)) {
            client.kill();
            client.waitForFinished();
            run.errors = QStringLiteral("the client did not end");
            return run;
        }
        run.ms = clock.elapsed();
        // exitCode() means something only after a normal exit; a crash is turned into -1.
        run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        run.lines = QString::fromLocal8Bit(client.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        run.errors = QString::fromLocal8Bit(client.readAllStandardError());
        return run;
    }

private:
    QTemporaryDir home_;
};

// The first line that starts with `label`; empty when there is none.
QString LineOf(const CheckRun& run, const QString& label)
{
    for (const QString& line : run.lines)
        if (line.startsWith(label))
            return line;
    return {};
}

// Goes with the failed expectations, so that a failure shows the whole output and stderr, not just
// the line that was looked for.
std::string Shown(const CheckRun& run)
{
    return (run.lines.join('\n') + QStringLiteral("\n--- stderr\n") + run.errors).toStdString();
}

// The engine under test, named only in the system's file, the password in the environment.
TEST(SelfCheck, AWorkingDeskHoldsOnEveryLine)
{
    const TestDatabase db = MakeTestDatabase(QStringLiteral("engine_check"), {kFixture});
    Desk desk;
    desk.Write(desk.SystemFile(), QStringLiteral("[database]\nurl=%1\n").arg(db.url));
    // This file holds a branch and no address, so the connection below succeeds only if the client
    // laid the two files over each other.
    desk.Write(desk.Path(QStringLiteral("config/kwz-client/kwz-client.ini")), QStringLiteral("[client]\nbranch=02\n"),
               0600);

    const CheckRun run = desk.Check({}, db.readerPassword);

    EXPECT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_TRUE(run.errors.isEmpty()) << Shown(run);
    // With no output this loop would pass without checking anything; the expectations on single
    // lines further down make sure that there is some.
    for (const QString& line : run.lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral(": ok"))) << line.toStdString();
    // The system's file first, then the user's, as they were read.
    const qsizetype system = run.lines.indexOf(QStringLiteral("configuração: %1 (do sistema): ok").arg(desk.SystemFile()));
    const qsizetype user = run.lines.indexOf(
        QStringLiteral("configuração: %1 (do usuário): ok").arg(desk.Path(QStringLiteral("config/kwz-client/kwz-client.ini"))));
    // indexOf gives -1 for a missing line. Without this check a missing system line (-1) and a
    // user line at 0 would pass the comparison of the order below.
    EXPECT_GE(system, 0) << Shown(run);
    EXPECT_GT(user, system) << Shown(run);
    EXPECT_FALSE(LineOf(run, QStringLiteral("conexão: ")).isEmpty()) << Shown(run);
    EXPECT_FALSE(LineOf(run, QStringLiteral("escrita recusada: ")).isEmpty()) << Shown(run);
    EXPECT_FALSE(LineOf(run, QStringLiteral("definição KWZ360 ")).isEmpty()) << Shown(run);
    EXPECT_FALSE(LineOf(run, QStringLiteral("módulo kwz36000.so ")).isEmpty()) << Shown(run);
    // These lines are expected of server engines alone. The user is compared in lower case on both
    // sides, so an engine that reports the name in another case still matches.
    if (IsServer(EngineUnderTest())) {
        EXPECT_EQ(LineOf(run, QStringLiteral("usuário: ")).toLower(),
                  QStringLiteral("usuário: %1: ok").arg(db.reader.user.toLower()))
            << Shown(run);
        EXPECT_TRUE(LineOf(run, QStringLiteral("base de dados: ")).contains(QStringLiteral("senha ********")))
            << Shown(run);
        EXPECT_FALSE(run.lines.join('\n').contains(db.readerPassword)) << "the password is shown";
    }
}

// A PostgreSQL user that may end the other desks' sessions is named on a line of its own.
TEST(SelfCheck, APostgreSqlUserThatMayEndOtherSessionsIsNamed)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    const TestDatabase db = MakeTestDatabase(QStringLiteral("engine_check_owner"), {kFixture});
    Desk desk;
    QString url = db.url;
    // The '@' ties the replacement to the user part of the address, so the same word in the host
    // or the database name is left alone.
    url.replace(db.reader.user + QLatin1Char('@'), db.owner.user + QLatin1Char('@'));

    const CheckRun run = desk.Check({QStringLiteral("--database"), url}, db.ownerPassword);

    EXPECT_EQ(run.exitCode, 1) << Shown(run);
    EXPECT_TRUE(LineOf(run, QStringLiteral("sessões dos outros")).contains(QStringLiteral("superusuário"))) << Shown(run);
    // The same desk and database with the reader's login: the line is printed here too, but holds,
    // so the failure above comes from the owner's rights.
    const CheckRun reader = desk.Check({QStringLiteral("--database"), db.url}, db.readerPassword);
    EXPECT_EQ(LineOf(reader, QStringLiteral("sessões dos outros")),
              QStringLiteral("sessões dos outros: o usuário não pode encerrá-las: ok"))
        << Shown(reader);
}

// A loopback port that takes the connection and never answers.
class SilentListener {
public:
    // The zeroed address leaves the port at 0, which makes the system pick a free one, and
    // getsockname reads it back. accept() is not called: the kernel completes the connection for a
    // listening socket by itself, so the client connects and then waits. If a call fails, port_
    // stays 0, which the test checks.
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), size) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentListener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// What does not hold is named on its own line, and the exit is 1.
struct FaultCase : NamedRow {
    // Lays the desk out; gives the arguments of --check.
    std::function<QStringList(const Desk&)> layout;
    // Compared with the start of each line, and the first match is taken.
    const char* label;   // the line that fails
    const char* reason;  // a part of it
};

class SelfCheckFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SelfCheckFault, IsNamedOnItsLineAndEndsWith1)
{
    Desk desk;
    const QStringList arguments = GetParam().layout(desk);

    // Every row runs with this password, so the last check on it has something to find even where
    // the layout writes no password.
    const CheckRun run = desk.Check(arguments, QStringLiteral("s3cr3t-value"));

    EXPECT_EQ(run.exitCode, 1) << Shown(run);
    const QString line = LineOf(run, QString::fromUtf8(GetParam().label));
    // A missing line comes back empty and so fails here as well.
    EXPECT_TRUE(line.contains(QString::fromUtf8(GetParam().reason))) << Shown(run);
    EXPECT_FALSE(line.endsWith(QStringLiteral(": ok"))) << Shown(run);
    EXPECT_FALSE(run.lines.join('\n').contains(QStringLiteral("s3cr3t-value"))) << Shown(run);
    // The rest is still checked.
    EXPECT_FALSE(LineOf(run, QStringLiteral("módulo kwz36000.so ")).isEmpty()) << Shown(run);
}

// The row names become test names through PrintToStringParamName, and gtest takes just letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Faults, SelfCheckFault,
    ::testing::Values(
        FaultCase{{"no_database_named"}, [](const Desk&) { return QStringList(); }, "base de dados", "nenhuma indicada"},
        FaultCase{{"a_server_that_refuses"},
                  [](const Desk&) {
                      // Nothing is expected to listen on port 1 of the loopback address, so the
                      // connection is refused at once, without waiting for a timeout.
                      return QStringList{QStringLiteral("--database"), QStringLiteral("postgresql://u@127.0.0.1:1/x")};
                  },
                  "conexão", "Connection refused"},
        FaultCase{{"a_system_file_all_may_change"},
                  [](const Desk& d) {
                      d.Write(d.SystemFile(), QStringLiteral("[database]\nurl=/srv/kwz.sqlite\n"), 0666);
                      return QStringList();
                  },
                  "configuração", "pode ser alterado por outros usuários"},
        FaultCase{{"a_system_file_with_a_password_all_may_read"},
                  [](const Desk& d) {
                      // With 0644 others may read but not change the file, so the reason must be
                      // the readable password and not the write permission of the row above.
                      d.Write(d.SystemFile(), QStringLiteral("[database]\nurl=/srv/kwz.sqlite\npassword=s3cr3t-value\n"),
                              0644);
                      return QStringList();
                  },
                  "configuração", "pode ser lido por todos"},
        FaultCase{{"a_broken_definition"},
                  [](const Desk& d) {
                      // This write comes first because it makes the reports folder, and
                      // QFile::copy does not make folders. The intact definition beside it shows
                      // that one broken file is still named among good ones.
                      d.Write(d.Path(QStringLiteral("reports/quebrada.kwzrpt")), QStringLiteral("[report]\ncode=KWZ360\n"));
                      QFile::copy(QStringLiteral(KWZ_SOURCE_DIR "/reports/KWZ360-conhecimentos.kwzrpt"),
                                  d.Path(QStringLiteral("reports/KWZ360-conhecimentos.kwzrpt")));
                      return QStringList{QStringLiteral("--demo"), QStringLiteral("--reports"),
                                         d.Path(QStringLiteral("reports"))};
                  },
                  "definição com defeito", "quebrada.kwzrpt:"}),
    ::testing::PrintToStringParamName());

// A server that takes the connection and never answers is given up within the connect timeout
// (5 s), and said so.
TEST(SelfCheck, AServerThatDoesNotAnswerEndsWithinTheConnectTimeout)
{
    // Lives until the end of the test, so the port stays open while the client waits on it.
    SilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    Desk desk;

    const CheckRun run =
        desk.Check({QStringLiteral("--database"), QStringLiteral("postgresql://u@127.0.0.1:%1/x").arg(silent.Port())});

    EXPECT_EQ(run.exitCode, 1) << Shown(run);
    // The 3000 ms on top of the timeout leave room for starting the process and for the other
    // checks. A run cut off after 60 s would leave ms at 0 and pass here, but its exit code of -1
    // fails above.
    EXPECT_LT(run.ms, 5000 + 3000) << Shown(run);
    EXPECT_TRUE(LineOf(run, QStringLiteral("conexão")).contains(QStringLiteral("timeout"))) << Shown(run);
}

}  // namespace
