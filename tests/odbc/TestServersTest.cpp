// The servers that tests/servers starts for this build answer on the ports their facts name.
#include "support/TestServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrolin::test {
namespace {

// Opens a TCP connection and closes it at once. No byte is sent, so a true result shows that
// something listens on the port, not that a login works.
bool acceptsTcp(const ServerInfo &Info)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port goes into the structure in network byte order. The host must be a numeric IPv4
    // address, because inet_pton looks up no names.
    addr.sin_port = htons(static_cast<uint16_t>(Info.port));
    ::inet_pton(AF_INET, Info.host.toLatin1().constData(), &addr.sin_addr);
    // The result is kept in a variable so that the socket is closed on success and on failure
    // alike.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

TEST(TestServers, PostgresAnswersOnLoopback)
{
    FERROLIN_REQUIRE_SERVER(pg, postgresServer());
    // The facts are checked before the connection, so a wrong host or data source name shows up by
    // itself.
    EXPECT_EQ(pg->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(pg->dsn, QStringLiteral("FerrolinPG"));
    EXPECT_TRUE(acceptsTcp(*pg));
}

TEST(TestServers, MariadbAnswersOnLoopback)
{
    FERROLIN_REQUIRE_SERVER(maria, mariadbServer());
    EXPECT_EQ(maria->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(maria->dsn, QStringLiteral("FerrolinMariaDB"));
    EXPECT_TRUE(acceptsTcp(*maria));
}

} // namespace
} // namespace ferrolin::test
