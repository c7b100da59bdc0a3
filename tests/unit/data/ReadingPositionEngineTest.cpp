// Where a PostgreSQL connection reads: of a host list, the host that libpq reached, which
// only libpq can tell (the data module loads it when a connection first needs it). Skipped
// on the other engines, which have one host.

#include "EngineTestDb.h"

#include "data/DataModule.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/registers.sql");

// A port on the loopback interface that nothing listens on: libpq's connection there is
// refused at once, and it goes on to the next host of the list.
// (A port the kernel hands out and takes back at once.)
int ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 1;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        close(s);
    return port;
}

}  // namespace

TEST(ReadingPositionPostgreSql, NamesTheHostOfTheListThatTheConnectionReached)
{
    if (EngineUnderTest() != TestEngine::PostgreSql)
        GTEST_SKIP() << "PostgreSQL only";
    TestDatabase db = MakeTestDatabase(QStringLiteral("engine_position"), {kFixture});
    DatabaseSettings settings = db.reader;
    const DatabaseHost server{settings.host, settings.port};
    const DatabaseHost refused{QStringLiteral("127.0.0.1"), ClosedPort()};
    settings.hosts = {refused, server};
    settings.host = refused.host;
    settings.port = refused.port;

    TDtmDBGeral module(settings);
    module.Connect();

    EXPECT_EQ(module.PositionText().toStdString(),
              (settings.DescribeHost(server) + QStringLiteral(" (primário)")).toStdString());
}
