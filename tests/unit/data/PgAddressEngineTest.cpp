// PostgreSQL's address read by libpq: TLS with sslmode=verify-full against the test server,
// which takes the role kwz_tls over TLS only (scripts/test-servers.sh), and the host, port and
// password that libpq's own files and variables give (a service file, a password file,
// PGHOST, PGSSLMODE) when the address leaves them out. PostgreSQL only.

#include "EngineTestDb.h"

#include "data/DataModule.h"
#include "toolkit/Exceptions.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/registers.sql");

// Sets environment variables for as long as it lives, and puts back what was there.
class EnvironmentOverride {
public:
    explicit EnvironmentOverride(const std::map<const char*, QString>& values)
    {
        for (const auto& [name, value] : values) {
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qputenv(name, value.toUtf8());
        }
    }
    ~EnvironmentOverride()
    {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name, *value) : qunsetenv(name);
    }

private:
    std::map<const char*, std::optional<QByteArray>> saved_;
};

class PgAddress : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (EngineUnderTest() != TestEngine::PostgreSql || qEnvironmentVariableIsEmpty("KWZ_TEST_PG_TLS_CA"))
            return;
        db_ = new TestDatabase(MakeTestDatabase(QStringLiteral("engine_tls"), {kFixture}));
        password_ = new QString(QUuid::createUuid().toString(QUuid::Id128));
        QString error;
        const QString name = db_->reader.database;
        for (const QString& sql :
             {QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kwz_tls') THEN "
                             "CREATE ROLE kwz_tls LOGIN; END IF; END $$"),
              QStringLiteral("ALTER ROLE kwz_tls PASSWORD '%1'").arg(*password_),
              QStringLiteral("GRANT CONNECT ON DATABASE %1 TO kwz_tls").arg(name),
              QStringLiteral("GRANT USAGE ON SCHEMA public TO kwz_tls"),
              QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO kwz_tls")})
            ASSERT_TRUE(RunAsOwner(*db_, sql, &error)) << sql.toStdString() << ": " << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
        delete password_;
        password_ = nullptr;
    }
    void SetUp() override
    {
        if (EngineUnderTest() != TestEngine::PostgreSql)
            GTEST_SKIP() << "PostgreSQL only";
        if (!db_)
            GTEST_SKIP() << "the test servers give no TLS certificate (KWZ_TEST_PG_TLS_CA)";
    }

    static QString Port() { return QString::number(db_->reader.port); }
    static QString Ca() { return qEnvironmentVariable("KWZ_TEST_PG_TLS_CA"); }

    // Connects through the data module as the client does: the connection's TLS state and
    // program name, or the refusal's text.
    struct Outcome {
        std::optional<QString> error;
        bool tls = false;
        QString applicationName;
        QString position;
    };
    static Outcome Connect(const QString& address, const QString& password)
    {
        Outcome out;
        try {
            DatabaseSettings settings = DatabaseSettings::FromUrl(address);
            settings.password = password;
            TDtmDBGeral module(settings);
            module.Connect();
            QSqlDatabase db = module.Database();
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT ssl, current_setting('application_name') FROM pg_stat_ssl "
                                              "WHERE pid = pg_backend_pid()")) &&
                        q.next())
                << q.lastError().text().toStdString();
            out.tls = q.value(0).toBool();
            out.applicationName = q.value(1).toString();
            out.position = module.PositionText();
        } catch (const Exception& e) {
            out.error = e.Message().ToQString();
        }
        return out;
    }

    static TestDatabase* db_;
    static QString* password_;
};

TestDatabase* PgAddress::db_ = nullptr;
QString* PgAddress::password_ = nullptr;

TEST_F(PgAddress, VerifyFullReachesTheNameOfTheCertificateOverTls)
{
    const Outcome ok = Connect(QStringLiteral("postgresql://kwz_tls@localhost:%1/%2?sslmode=verify-full&sslrootcert=%3")
                                   .arg(Port(), db_->reader.database, Ca()),
                               *password_);
    ASSERT_FALSE(ok.error.has_value()) << ok.error->toStdString();
    EXPECT_TRUE(ok.tls);
    EXPECT_EQ(ok.applicationName, "kwz-client");

    // The same address under another name of the host: the certificate does not name it.
    const Outcome otherName =
        Connect(QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=kwz_tls sslmode=verify-full sslrootcert=%3")
                    .arg(Port(), db_->reader.database, Ca()),
                *password_);
    ASSERT_TRUE(otherName.error.has_value());
    EXPECT_TRUE(otherName.error->contains(QStringLiteral("does not match host name"))) << otherName.error->toStdString();

    // Without TLS the server refuses the role; the message never holds the password.
    const Outcome plain = Connect(QStringLiteral("postgresql://kwz_tls@localhost:%1/%2?sslmode=disable&"
                                                 "application_name=balcao-3")
                                      .arg(Port(), db_->reader.database),
                                  *password_);
    ASSERT_TRUE(plain.error.has_value());
    EXPECT_TRUE(plain.error->contains(QStringLiteral("no encryption"))) << plain.error->toStdString();
    EXPECT_FALSE(plain.error->contains(*password_));
}

// Nothing but a service's name in the address: the host, port, database, user and TLS come from
// the service file, the password from the password file, as for psql.
TEST_F(PgAddress, AServiceAndAPasswordFileServeWhatTheAddressLeavesOut)
{
    QTemporaryDir dir;
    QFile service(dir.filePath(QStringLiteral("pg_service.conf")));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    service.write(QStringLiteral("[kwz_t]\nhost=localhost\nport=%1\ndbname=%2\nuser=kwz_tls\nsslmode=verify-full\n"
                                 "sslrootcert=%3\n")
                      .arg(Port(), db_->reader.database, Ca())
                      .toUtf8());
    service.close();
    QFile passwords(dir.filePath(QStringLiteral("pgpass")));
    ASSERT_TRUE(passwords.open(QIODevice::WriteOnly));
    passwords.write(QStringLiteral("localhost:%1:%2:kwz_tls:%3\n").arg(Port(), db_->reader.database, *password_).toUtf8());
    passwords.close();
    passwords.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const EnvironmentOverride env({{"PGSERVICEFILE", service.fileName()}, {"PGPASSFILE", passwords.fileName()}});

    const Outcome ok = Connect(QStringLiteral("service=kwz_t"), {});

    ASSERT_FALSE(ok.error.has_value()) << ok.error->toStdString();
    EXPECT_TRUE(ok.tls);
    // Named as libpq reached it.
    EXPECT_EQ(ok.position, QStringLiteral("PostgreSQL kwz_tls@localhost:%1/%2 (serviço kwz_t) (primário)")
                               .arg(Port(), db_->reader.database));
}

// PGHOST, PGPORT and PGSSLMODE serve an address that names neither host, port nor TLS.
TEST_F(PgAddress, LibpqsVariablesServeWhatTheAddressLeavesOut)
{
    const EnvironmentOverride env({{"PGHOST", QStringLiteral("localhost")},
                                   {"PGPORT", Port()},
                                   {"PGSSLMODE", QStringLiteral("verify-full")},
                                   {"PGSSLROOTCERT", Ca()}});

    const Outcome ok = Connect(QStringLiteral("postgresql://kwz_tls@/%1").arg(db_->reader.database), *password_);

    ASSERT_FALSE(ok.error.has_value()) << ok.error->toStdString();
    EXPECT_TRUE(ok.tls);
}

}  // namespace
