// The client behind PgBouncer (Debian's pgbouncer) in front of the PostgreSQL server under
// test: in session pooling it connects and reads; in transaction and statement pooling it
// is refused at connect, with one message that names the database and the mode to use,
// never the password. Skipped on the other engines.

#include "EngineTestDb.h"
#include "LoopbackPort.h"
#include "data/PoolingProbe.h"
#include "data/DataModule.h"
#include "toolkit/Exceptions.h"

#include <QDir>
#include <QSqlError>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

const QString kPgBouncer = QStringLiteral("/usr/sbin/pgbouncer");

// One PgBouncer of the test's own, in front of the test database's server, for its life.
class PgBouncer {
public:
    PgBouncer(const TestDatabase& db, const QString& mode)
    {
        port_ = FreeLoopbackPort();
        // It logs in to the server with the reader's SCRAM secret (the client's own
        // authentication gives it the keys), so no password is written down.
        const QString secret =
            ScalarAsOwner(db,
                          QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = '%1'").arg(db.reader.user))
                .toString();
        if (secret.isEmpty() || port_ == 0) {
            why_ = QStringLiteral("no SCRAM secret for %1 or no free port").arg(db.reader.user);
            return;
        }
        Write(QStringLiteral("userlist.txt"), QStringLiteral("\"%1\" \"%2\"\n").arg(db.reader.user, secret));
        Write(QStringLiteral("pgbouncer.ini"),
              QStringLiteral("[databases]\n%1 = host=%2 port=%3 dbname=%1\n\n"
                             "[pgbouncer]\nlisten_addr = 127.0.0.1\nlisten_port = %4\nunix_socket_dir =\n"
                             "auth_type = scram-sha-256\nauth_file = %5\npool_mode = %6\ndefault_pool_size = 4\n"
                             // the client's read-only start-up option; the reader's role has the same default
                             "ignore_startup_parameters = options\nlogfile = %7\n")
                  .arg(db.reader.database, db.reader.host)
                  .arg(db.reader.port)
                  .arg(port_)
                  .arg(dir_.filePath(QStringLiteral("userlist.txt")), mode,
                       dir_.filePath(QStringLiteral("pgbouncer.log"))));
        QStringList args;
        // PgBouncer will not run as root; as root the test gives it PostgreSQL's system user.
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                why_ = QStringLiteral("running as root and there is no postgres user for PgBouncer");
                return;
            }
            for (const QString& f : {QString(), QStringLiteral("userlist.txt"), QStringLiteral("pgbouncer.ini")})
                if (::chown(QFile::encodeName(dir_.filePath(f)).constData(), pw->pw_uid, pw->pw_gid) != 0)
                    why_ = QStringLiteral("cannot give the folder to postgres");
            args << QStringLiteral("-u") << QStringLiteral("postgres");
        }
        args << dir_.filePath(QStringLiteral("pgbouncer.ini"));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(kPgBouncer, args);
        for (int i = 0; i < 100 && !LoopbackPortListens(port_); ++i) {
            if (process_.state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        if (!LoopbackPortListens(port_))
            why_ = QStringLiteral("PgBouncer did not start: %1 %2").arg(QString::fromUtf8(process_.readAll()), Log());
    }
    ~PgBouncer()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
    int Port() const { return port_; }
    // Empty when it listens; else why not.
    const QString& Why() const { return why_; }
    QString Log() const
    {
        QFile f(dir_.filePath(QStringLiteral("pgbouncer.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    void Write(const QString& name, const QString& text)
    {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
            why_ = QStringLiteral("cannot write %1").arg(name);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString why_;
};

// A second session for the probe: a clone of `db` under `name`, which the caller removes.
SecondSession SecondSessionNamed(const QSqlDatabase& db, const char* name)
{
    return [db, name](QString* error) {
        QSqlDatabase second = QSqlDatabase::cloneDatabase(db, QString::fromLatin1(name));
        if (!second.open())
            *error = second.lastError().text();
        return second;
    };
}

// How many client sessions PgBouncer has let in so far (it logs each log-in).
int PoolerLogins(const PgBouncer& pooler)
{
    return static_cast<int>(pooler.Log().count(QStringLiteral("login attempt")));
}

struct PoolCase {
    const char* mode;
    bool refused;
};

void PrintTo(const PoolCase& c, std::ostream* os)
{
    *os << c.mode;
}

class ThroughPgBouncer : public ::testing::TestWithParam<PoolCase> {
protected:
    void SetUp() override
    {
        if (EngineUnderTest() != TestEngine::PostgreSql)
            GTEST_SKIP() << "PgBouncer is PostgreSQL's";
        if (!QFile::exists(kPgBouncer))
            GTEST_SKIP() << "no " << kPgBouncer.toStdString() << " (Debian's pgbouncer)";
    }
    static TestDatabase& Db()
    {
        static TestDatabase db = MakeTestDatabase(QStringLiteral("engine_pooler"), {});
        return db;
    }
};

TEST_P(ThroughPgBouncer, SessionPoolingWorksAndPerTransactionPoolingIsRefusedAtConnect)
{
    const PoolCase c = GetParam();
    PgBouncer pooler(Db(), QString::fromLatin1(c.mode));
    ASSERT_TRUE(pooler.Why().isEmpty()) << pooler.Why().toStdString();

    DatabaseSettings settings = Db().reader;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = pooler.Port();
    settings.hosts = {{settings.host, settings.port}};
    TDtmDBGeral module(settings);
    std::string message;
    try {
        module.Connect();
    } catch (const EDatabaseError& e) {
        message = e.what();
    }
    if (!c.refused) {
        ASSERT_EQ(message, "") << pooler.Log().toStdString();
        // The probe's second session is the report connection: a connect and the first report
        // cost the pool two sessions, not three.
        module.ReportDatabase();
        EXPECT_EQ(PoolerLogins(pooler), 2) << pooler.Log().toStdString();
        QSqlDatabase db = module.Database();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT 41 + 1")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 42);
        // The probe saw the pooler, and no sign of a server process shared or changed.
        const PoolingProbeResult probe = ProbeTransactionPooling(db, SecondSessionNamed(db, "pooler_test_probe"));
        EXPECT_EQ(probe.error.toStdString(), "");
        EXPECT_TRUE(probe.pooler);
        EXPECT_FALSE(probe.perTransaction);
        QSqlDatabase::removeDatabase(QStringLiteral("pooler_test_probe"));

        // The main connection opened again (after a failed statement) while a report reads
        // through the report connection: the probe leaves that reading alone.
        QSqlQuery reading(module.ReportDatabase());
        reading.setForwardOnly(true);
        ASSERT_TRUE(reading.exec(QStringLiteral("SELECT generate_series(1, 3)"))) << reading.lastError().text().toStdString();
        ASSERT_TRUE(reading.next());
        module.NoteFailure(QSqlError(QStringLiteral("test"), QStringLiteral("a failed statement"),
                                     QSqlError::StatementError));
        QSqlQuery again(module.Database());
        ASSERT_TRUE(again.exec(QStringLiteral("SELECT 1")) && again.next()) << again.lastError().text().toStdString();
        ASSERT_TRUE(reading.next()) << reading.lastError().text().toStdString();
        EXPECT_EQ(reading.value(0).toInt(), 2);
        ASSERT_TRUE(reading.next()) << reading.lastError().text().toStdString();
        EXPECT_EQ(reading.value(0).toInt(), 3);
        return;
    }
    ASSERT_NE(message, "") << "connected through " << c.mode << " pooling";
    EXPECT_NE(message.find(settings.Describe().toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("pool_mode = session"), std::string::npos) << message;
    EXPECT_EQ(message.find(settings.password.toStdString()), std::string::npos) << "the password shows";
    // Refused for good: the next use tries again and is refused again, not let through.
    EXPECT_THROW(module.Database(), EDatabaseError);
}

// Straight to the server, the start-up's process is the session's: no pooler, and no second
// session at connect.
TEST(StraightToTheServer, TheProbeSeesNoPoolerInFront)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "the probe is PostgreSQL's";
    static TestDatabase db = MakeTestDatabase(QStringLiteral("engine_no_pooler"), {});
    TDtmDBGeral module(db.reader);
    module.Connect();
    QSqlDatabase connection = module.Database();
    const PoolingProbeResult probe = ProbeTransactionPooling(connection, SecondSessionNamed(connection, "no_pooler_probe"));
    EXPECT_EQ(probe.error.toStdString(), "");
    EXPECT_FALSE(probe.pooler);
    EXPECT_FALSE(probe.perTransaction);
    QSqlDatabase::removeDatabase(QStringLiteral("no_pooler_probe"));
}

INSTANTIATE_TEST_SUITE_P(Modes, ThroughPgBouncer,
                         ::testing::Values(PoolCase{"session", false}, PoolCase{"transaction", true},
                                           PoolCase{"statement", true}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
