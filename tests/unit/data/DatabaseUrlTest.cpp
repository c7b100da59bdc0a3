// The database URL of --database: PostgreSQL host lists in libpq's form, the server kind to
// keep, and the bad inputs that are refused with one message naming the database and never
// the password.

#include "data/DataModule.h"
#include "data/PgAddress.h"
#include "toolkit/Exceptions.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct GoodUrl {
    const char* url;
    const char* user;
    std::vector<DatabaseHost> hosts;
    const char* database;
    const char* attrs;
    const char* described;
};

void PrintTo(const GoodUrl& c, std::ostream* os)
{
    *os << c.url;
}

class DatabaseUrlGood : public ::testing::TestWithParam<GoodUrl> {};

TEST_P(DatabaseUrlGood, GivesEveryHostInOrder)
{
    const GoodUrl& c = GetParam();
    const DatabaseSettings s = DatabaseSettings::FromUrl(QString::fromUtf8(c.url));
    EXPECT_EQ(s.engine, DatabaseSettings::Engine::PostgreSql);
    EXPECT_EQ(s.user.toStdString(), c.user);
    EXPECT_EQ(s.database.toStdString(), c.database);
    EXPECT_EQ(s.targetSessionAttrs.toStdString(), c.attrs);
    ASSERT_EQ(s.hosts.size(), c.hosts.size());
    for (size_t i = 0; i < c.hosts.size(); ++i) {
        EXPECT_EQ(s.hosts[i].host, c.hosts[i].host) << i;
        EXPECT_EQ(s.hosts[i].port, c.hosts[i].port) << i;
    }
    EXPECT_EQ(s.host, c.hosts.empty() ? QString() : c.hosts.front().host);
    EXPECT_EQ(s.port, c.hosts.empty() ? 0 : c.hosts.front().port);
    EXPECT_EQ(s.Describe().toStdString(), c.described);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, DatabaseUrlGood,
    ::testing::Values(
        GoodUrl{"postgresql://kwz_leitor@dbhost:5432/kwz",
                "kwz_leitor",
                {{"dbhost", 5432}},
                "kwz",
                "",
                "PostgreSQL kwz_leitor@dbhost:5432/kwz"},
        GoodUrl{"postgres://kwz_leitor@dbhost/kwz",
                "kwz_leitor",
                {{"dbhost", 0}},
                "kwz",
                "",
                "PostgreSQL kwz_leitor@dbhost/kwz"},
        GoodUrl{"postgresql://u@primary:5432,replica1:5433,replica2/db?target_session_attrs=prefer-standby",
                "u",
                {{"primary", 5432}, {"replica1", 5433}, {"replica2", 0}},
                "db",
                "prefer-standby",
                "PostgreSQL u@primary:5432,replica1:5433,replica2/db"},
        GoodUrl{"postgresql://u@127.0.0.1:6001,127.0.0.1:6002/db?target_session_attrs=read-only",
                "u",
                {{"127.0.0.1", 6001}, {"127.0.0.1", 6002}},
                "db",
                "read-only",
                "PostgreSQL u@127.0.0.1:6001,127.0.0.1:6002/db"},
        GoodUrl{"postgresql://u@[::1]:6001,[fe80::1]/db?target_session_attrs=any",
                "u",
                {{"::1", 6001}, {"fe80::1", 0}},
                "db",
                "any",
                "PostgreSQL u@::1:6001,fe80::1/db"},
        GoodUrl{"postgresql://leitor%20um@h/base%2Dx?target_session_attrs=primary",
                "leitor um",
                {{"h", 0}},
                "base-x",
                "primary",
                "PostgreSQL leitor um@h/base-x"},
        // Nothing given is set: libpq's own defaults (PGHOST, a service file) decide.
        GoodUrl{"postgresql:///db", "", {}, "db", "", "PostgreSQL @(padrão do libpq)/db"},
        GoodUrl{"postgresql://kwz_leitor@db.example.com/kwz?sslmode=verify-full&sslrootcert=/etc/ssl/kwz-ca.pem",
                "kwz_leitor",
                {{"db.example.com", 0}},
                "kwz",
                "",
                "PostgreSQL kwz_leitor@db.example.com/kwz"},
        GoodUrl{"host=db1,db2 port=5433 dbname=kwz user=kwz_leitor target_session_attrs=read-only",
                "kwz_leitor",
                {{"db1", 5433}, {"db2", 5433}},
                "kwz",
                "read-only",
                "PostgreSQL kwz_leitor@db1:5433,db2:5433/kwz"},
        GoodUrl{"service=kwz", "", {}, "", "", "PostgreSQL @(padrão do libpq)/ (serviço kwz)"},
        GoodUrl{"host=/var/run/postgresql dbname='kwz demo'",
                "",
                {{"/var/run/postgresql", 0}},
                "kwz demo",
                "",
                "PostgreSQL @/var/run/postgresql/kwz demo"}));

struct BadUrl {
    const char* url;
    const char* says;   // a part of the one message
    const char* names;  // the database, as the message must name it
};

void PrintTo(const BadUrl& c, std::ostream* os)
{
    *os << c.url;
}

class DatabaseUrlBad : public ::testing::TestWithParam<BadUrl> {};

TEST_P(DatabaseUrlBad, IsRefusedNamingTheDatabaseNeverThePassword)
{
    const BadUrl& c = GetParam();
    std::string message;
    try {
        DatabaseSettings::FromUrl(QString::fromUtf8(c.url));
        FAIL() << "accepted";
    } catch (const Exception& e) {
        message = e.Message().ToUtf8();
    }
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find(c.names), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, DatabaseUrlBad,
    ::testing::Values(
        BadUrl{"postgresql://u@h1:5432,,h2/db", "um host vazio", "u@h1:5432,,h2/db"},
        BadUrl{"postgresql://u@h1:5432,/db", "um host vazio", "u@h1:5432,/db"},
        BadUrl{"postgresql://u@,h1/db", "um host vazio", "u@,h1/db"},
        BadUrl{"postgresql://u@h1:54x2,h2/db", "a porta \"54x2\" de h1", "u@h1:54x2,h2/db"},
        BadUrl{"postgresql://u@h1,h2:99999/db", "a porta \"99999\" de h2", "u@h1,h2:99999/db"},
        BadUrl{"postgresql://u@h1;h2/db", "\"h1;h2\" não é um nome de host", "u@h1;h2/db"},
        BadUrl{"postgresql://u@h1,h'2/db", "não é um nome de host", "u@h1,h'2/db"},
        BadUrl{"postgresql://u@[::1/db", "libpq: ", "u@[::1/db"},
        BadUrl{"postgresql://u@h1,h2/db?target_session_attrs=replica", "target_session_attrs=\"replica\" não é",
               "u@h1,h2/db"},
        BadUrl{"postgresql://u@h1/db?target_session_attrs=", "target_session_attrs=\"\" não é", "u@h1/db"},
        BadUrl{"postgresql://u@h1/db?sslmod=disable", "libpq: invalid URI query parameter: \"sslmod\"", "u@h1/db"},
        BadUrl{"postgresql://u@h1/db?sslrootcert=/s3cret%zz", "código %XX inválido", "u@h1/db"},
        BadUrl{"postgresql://u@h1/db?sslrootcert=/s3cret%00", "código %XX inválido", "u@h1/db"},
        BadUrl{"host=h1 dbname=db sslmod=disable", "invalid connection option \"sslmod\"", "host=h1 dbname=db"},
        BadUrl{"host=h1 dbname=db password=s3cret", "A senha não pode", "host='h1'"},
        BadUrl{"host=h1 password='s3cret", "A senha não pode", "texto chave=valor"},
        BadUrl{"host=h1 port=5432,5433,5434 host=a,b", "2 hosts e 3 portas", "host=h1"},
        BadUrl{"host=h1 options='-c search_path=x;y'", "não pode ter \";\"", "host=h1"},
        BadUrl{"postgresql://u:s3cret@h1,h2/db?target_session_attrs=any", "A senha não pode",
               "postgresql://u@h1,h2/db"},
        BadUrl{"postgresql://u:@h1/db", "A senha não pode", "postgresql://u@h1/db"},
        BadUrl{"postgresql://u@h1,h2/db?password=s3cret", "A senha não pode", "postgresql://u@h1,h2/db"},
        BadUrl{"firebird://SYSDBA:s3cret@fbhost:3050/x.fdb", "A senha não pode", "firebird://SYSDBA@fbhost:3050/x.fdb"},
        BadUrl{"mysql://u@h/db", "Tipo de base de dados desconhecido", "mysql"}));

// What goes to libpq: only what the address gave, the rest left to libpq's defaults, and the
// client's read-only session after the address's own server options, so that it wins.
struct OptionsCase {
    const char* address;
    std::vector<const char*> has;
    std::vector<const char*> hasNot;
};

void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << c.address;
}

class PgOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(PgOptions, GiveLibpqWhatTheAddressGave)
{
    const QString options = PgConnectOptions(DatabaseSettings::FromUrl(QString::fromUtf8(GetParam().address)), 5);
    for (const char* part : GetParam().has)
        EXPECT_TRUE(options.contains(QString::fromUtf8(part))) << options.toStdString() << " lacks " << part;
    for (const char* part : GetParam().hasNot)
        EXPECT_FALSE(options.contains(QString::fromUtf8(part))) << options.toStdString() << " has " << part;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PgOptions,
    ::testing::Values(
        OptionsCase{"postgresql:///kwz",
                    {"dbname='kwz'", "connect_timeout=5", "fallback_application_name=kwz-client",
                     "options='-c default_transaction_read_only=on'"},
                    {"host=", "port=", "user=", "application_name='"}},
        OptionsCase{"service=kwz", {"service='kwz'"}, {"host=", "port=", "dbname="}},
        OptionsCase{"postgresql://u@db/kwz?sslmode=verify-full&sslrootcert=/etc/ssl/ca%20kwz.pem&connect_timeout=2"
                    "&application_name=balcao%27s",
                    {"host='db'", "sslmode='verify-full'", "sslrootcert='/etc/ssl/ca kwz.pem'", "connect_timeout='2'",
                     "application_name='balcao\\'s'"},
                    {"port=", "connect_timeout=5"}},
        OptionsCase{"postgresql://u@h1:5433,h2/kwz?options=-c%20default_transaction_read_only%3Doff",
                    {"host='h1,h2'", "port='5433,'",
                     "options='-c default_transaction_read_only=off -c default_transaction_read_only=on'"},
                    {}}));

// A host that takes the connection and never answers costs the connect timeout (5 s), not
// the driver's default of waiting for ever; the host after it in the list (one that
// refuses) is tried too, and the one message names the list, never the password. With
// prefer-standby libpq goes through the list twice (a standby first, then any server), so
// such a host costs the timeout twice.
class SilentListener {
public:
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

struct SilentCase {
    const char* attrs;
    int passes;
};

void PrintTo(const SilentCase& c, std::ostream* os)
{
    *os << c.attrs;
}

class DatabaseHostList : public ::testing::TestWithParam<SilentCase> {};

TEST_P(DatabaseHostList, AHostThatDoesNotAnswerIsGivenUpWithinTheConnectTimeout)
{
    SilentListener silent;  // the kernel completes the handshake; nobody ever reads or answers
    ASSERT_NE(silent.Port(), 0);
    const QString list = QStringLiteral("127.0.0.1:%1,127.0.0.1:1").arg(silent.Port());
    DatabaseSettings s = DatabaseSettings::FromUrl(
        QStringLiteral("postgresql://kwz_leitor@%1/kwz?target_session_attrs=%2").arg(list, GetParam().attrs));
    s.password = QStringLiteral("s3cret");
    TDtmDBGeral module(s);
    QElapsedTimer clock;
    clock.start();
    std::string message;
    try {
        module.Connect();
        FAIL() << "connected";
    } catch (const Exception& e) {
        message = e.Message().ToUtf8();
    }
    EXPECT_GE(clock.elapsed(), GetParam().passes * 5000 - 1000);
    EXPECT_LT(clock.elapsed(), GetParam().passes * 5000 + 3000);
    EXPECT_NE(message.find((list + QStringLiteral("/kwz")).toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("timeout"), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Attrs, DatabaseHostList,
                         ::testing::Values(SilentCase{"any", 1}, SilentCase{"prefer-standby", 2}));

}  // namespace
