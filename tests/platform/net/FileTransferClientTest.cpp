#include "platform/net/FtpClient.h"
#include "platform/net/FtpControl.h"
#include "platform/net/FtpListParser.h"
#include "platform/net/SftpClient.h"

#include "foundation/ZelException.h"

#include "NetTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <netinet/in.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// A folder of its own under the server's root, with the given files (empty content).
QString makeFolder(const QString &Root, const QString &Name, const QStringList &Files)
{
    const QString folder = Root + QLatin1Char('/') + Name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/sub"));
    for (const QString &file : Files) {
        QFile f(folder + QLatin1Char('/') + file);
        if (f.open(QIODevice::WriteOnly))
            f.write("12345");
    }
    return folder;
}

QStringList names(const std::vector<TFtpListEntry> &Entries)
{
    QStringList result;
    for (const TFtpListEntry &entry : Entries)
        result << entry.Name;
    result.sort();
    return result;
}

} // namespace

TEST(FtpClient, ListsInPlainAndTlsSessions)
{
    const TTrustTestCa trust;
    const struct
    {
        const char *Server;
        TFtpClient::TSecurity Security;
    } cases[] = {
        {"vsftpd-plain", TFtpClient::TSecurity::None},
        {"vsftpd-tls", TFtpClient::TSecurity::Explicit},
        {"vsftpd-implicit", TFtpClient::TSecurity::Implicit},
    };
    for (const auto &c : cases) {
        FERROLIN_REQUIRE_SERVER(server, serverFacts(QLatin1String(c.Server)));
        makeFolder(server->database, QStringLiteral("net-list"),
                   {QStringLiteral("a.TXT"), QStringLiteral("b.txt"), QStringLiteral("c.csv")});
        TFtpClient client;
        client.Host = server->host;
        client.Port = server->port;
        client.UserName = server->user;
        client.Password = server->password;
        client.Security = c.Security;
        client.Connect();
        client.ChangeDirectory(QStringLiteral("/net-list"));
        const std::vector<TFtpListEntry> entries = TFtpListParser::Parse(client.List(QString()));
        EXPECT_EQ(names(entries), QStringList({QStringLiteral("a.TXT"), QStringLiteral("b.txt"),
                                               QStringLiteral("c.csv"), QStringLiteral("sub")}))
            << c.Server;
        for (const TFtpListEntry &entry : entries) {
            EXPECT_TRUE(entry.Modified.has_value());
            if (!entry.IsDirectory) {
                EXPECT_EQ(entry.Size.value_or(-1), 5);
            }
        }
        // The mask is the server's to apply.
        EXPECT_EQ(names(TFtpListParser::Parse(client.List(QStringLiteral("*.txt")))),
                  QStringList({QStringLiteral("b.txt")}))
            << c.Server;
        EXPECT_TRUE(client.ListNames(QStringLiteral("*.csv")).contains("c.csv")) << c.Server;
        EXPECT_THROW(client.ChangeDirectory(QStringLiteral("/missing")), EZelError);
        EXPECT_THROW(client.List(QStringLiteral("*\r\nDELE x")), EZelError);
        client.Disconnect();
    }
}

TEST(FtpClient, RequiredTlsIsNeverGivenUp)
{
    const TTrustTestCa trust;
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("vsftpd-plain")));
    TFtpClient client;
    client.Host = server->host;
    client.Port = server->port;
    client.UserName = server->user;
    client.Password = server->password;
    client.Security = TFtpClient::TSecurity::Explicit;
    EXPECT_THROW(client.Connect(), EZelError);
}

// HOST names the virtual host before the log-in. The ProFTPD of tests/servers lists default.txt
// for its default host and virtual-a.txt and virtual-b.txt for "localhost"; explicit TLS starts
// after HOST, its certificate and host name checked as without it.
TEST(FtpClient, TheHostCommandChoosesTheVirtualHost)
{
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("proftpd")));
    const TTrustTestCa trust;
    const QStringList virtualFiles{QStringLiteral("virtual-a.txt"), QStringLiteral("virtual-b.txt")};
    const QStringList defaultFiles{QStringLiteral("default.txt")};
    const struct
    {
        const char *Host;
        bool UseHostCommand;
        TFtpClient::TSecurity Security;
        QStringList Files;
    } cases[] = {
        {"localhost", false, TFtpClient::TSecurity::None, defaultFiles},
        {"localhost", true, TFtpClient::TSecurity::None, virtualFiles},
        // HOST 127.0.0.1, a host the server knows as its default.
        {"127.0.0.1", true, TFtpClient::TSecurity::None, defaultFiles},
        {"localhost", true, TFtpClient::TSecurity::Explicit, virtualFiles},
        {"127.0.0.1", true, TFtpClient::TSecurity::Explicit, defaultFiles},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Host) + (c.UseHostCommand ? " with HOST" : "") +
                     (c.Security == TFtpClient::TSecurity::Explicit ? " over TLS" : ""));
        TFtpClient client;
        client.Host = QString::fromLatin1(c.Host);
        client.Port = server->port;
        client.UserName = server->user;
        client.Password = server->password;
        client.Security = c.Security;
        client.UseHostCommand = c.UseHostCommand;
        client.Connect();
        EXPECT_EQ(names(TFtpListParser::Parse(client.List(QString()))), c.Files);
        // Later transfers keep the session that HOST chose.
        client.ChangeDirectory(QStringLiteral("/"));
        EXPECT_EQ(QString::fromUtf8(client.ListNames(QStringLiteral("*.txt")))
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                      .size(),
                  c.Files.size());
    }

    // A certificate of an authority that is not trusted fails the session, HOST or not.
    TNetSettings untrusting = NetSettings();
    untrusting.CaFile.clear();
    SetNetSettings(untrusting);
    TFtpClient client;
    client.Host = QStringLiteral("localhost");
    client.Port = server->port;
    client.UserName = server->user;
    client.Password = server->password;
    client.Security = TFtpClient::TSecurity::Explicit;
    client.UseHostCommand = true;
    try {
        client.Connect();
        ADD_FAILURE() << "connected";
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("certificate"))) << error.message().toStdString();
    }
}

// A server that does not know the host, or no HOST command at all, fails the connection with its
// reply; a host name that would end the command line is never sent.
TEST(FtpClient, ARefusedHostCommandFailsTheConnection)
{
    FERROLIN_REQUIRE_SERVER(proftpd, serverFacts(QStringLiteral("proftpd")));
    FERROLIN_REQUIRE_SERVER(vsftpd, serverFacts(QStringLiteral("vsftpd-plain")));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(proftpd->port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const struct
    {
        const char *Argument;
        const char *Error;
    } refused[] = {
        {"nosuch.example",
         "The FTP server refused the HOST command: 504 nosuch.example: Unknown hostname provided "
         "(without the HOST command the server's default host answers)"},
        {"a\r\nDELE x", "The host name a DELE x cannot be sent with the HOST command"},
    };
    for (const auto &r : refused) {
        QString error;
        EXPECT_EQ(OpenFtpWithHost(reinterpret_cast<const sockaddr *>(&address), sizeof address, r.Argument,
                                  std::chrono::seconds(20), error),
                  -1);
        EXPECT_EQ(error, QLatin1String(r.Error));
    }

    // vsftpd takes no HOST command before the log-in.
    TFtpClient client;
    client.Host = vsftpd->host;
    client.Port = vsftpd->port;
    client.UserName = vsftpd->user;
    client.Password = vsftpd->password;
    client.UseHostCommand = true;
    try {
        client.Connect();
        ADD_FAILURE() << "connected";
    } catch (const EZelError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("The FTP server refused the HOST command: 530 Please login with "
                                 "USER and PASS. (without the HOST command the server's default "
                                 "host answers)"));
    }
}

TEST(FtpClient, ControlReplies)
{
    const struct
    {
        const char *Data;
        TFtpReplyParse Result;
        int Code;
        const char *Text;
        qsizetype Used;
    } cases[] = {
        {"220 Ready\r\n", TFtpReplyParse::Complete, 220, "220 Ready", 11},
        {"220\n", TFtpReplyParse::Complete, 220, "220", 4},
        {"220-Welcome\r\n to the\r\n220-still\r\n220 Ready\r\nUSER", TFtpReplyParse::Complete, 220,
         "220-Welcome\n to the\n220-still\n220 Ready", 44},
        {"220-Welcome\r\n", TFtpReplyParse::Incomplete, 0, "", 0},
        {"220 Rea", TFtpReplyParse::Incomplete, 0, "", 0},
        {"", TFtpReplyParse::Incomplete, 0, "", 0},
        {"Hello\r\n", TFtpReplyParse::Invalid, 0, "", 0},
        {"22 x\r\n", TFtpReplyParse::Invalid, 0, "", 0},
        {"220x\r\n", TFtpReplyParse::Invalid, 0, "", 0},
        {"620 x\r\n", TFtpReplyParse::Invalid, 0, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Data);
        TFtpReply reply;
        qsizetype used = 0;
        QString error;
        EXPECT_EQ(ParseFtpReply(QByteArrayView(c.Data), reply, used, error), c.Result);
        if (c.Result == TFtpReplyParse::Complete) {
            EXPECT_EQ(reply.Code, c.Code);
            EXPECT_EQ(reply.Text, QByteArray(c.Text));
            EXPECT_EQ(used, c.Used);
        }
        EXPECT_EQ(error.isEmpty(), c.Result != TFtpReplyParse::Invalid);
    }
    // A line without end, or lines without a last one, past the limits.
    QString error;
    TFtpReply reply;
    qsizetype used = 0;
    EXPECT_EQ(ParseFtpReply(QByteArray("220 ") + QByteArray(9000, 'x'), reply, used, error),
              TFtpReplyParse::Invalid);
    EXPECT_EQ(ParseFtpReply("220-x\n" + QByteArray("y\n").repeated(1000), reply, used, error),
              TFtpReplyParse::Invalid);

    const std::pair<const char *, const char *> arguments[] = {{"ftp.example.com", "ftp.example.com"},
                                                               {"192.0.2.1", "192.0.2.1"},
                                                               {"2001:db8::1", "[2001:db8::1]"},
                                                               {"bücher.example", "xn--bcher-kva.example"}};
    for (const auto &[host, argument] : arguments)
        EXPECT_EQ(FtpHostArgument(QString::fromUtf8(host)), QByteArray(argument));
}

class SftpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSaved = NetSettings();
        TNetSettings settings = FSaved;
        settings.KnownHostsFile = serversDir() + QStringLiteral("/sshd/known_hosts");
        SetNetSettings(settings);
    }
    void TearDown() override { SetNetSettings(FSaved); }

    static void configure(TSftpClient &Client, const ServerInfo &Server)
    {
        Client.Host = Server.host;
        Client.Port = Server.port;
        Client.UserName = Server.user;
        Client.KeyFile = serversDir() + QStringLiteral("/sshd/client_key");
    }

    TNetSettings FSaved;
};

TEST_F(SftpClientTest, ListsAFolderWithTheKnownHostKey)
{
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("sshd")));
    const QString folder = makeFolder(server->database, QStringLiteral("net-sftp"),
                                      {QStringLiteral("one.CSV"), QStringLiteral("two.txt")});
    TSftpClient sftp;
    configure(sftp, *server);
    sftp.Connect();
    QStringList listed;
    sftp.List(folder, [&](const TSftpEntry &Entry) {
        listed << Entry.Name;
        if (Entry.Name == QLatin1String("one.CSV")) {
            EXPECT_EQ(Entry.Size.value_or(-1), 5);
            EXPECT_TRUE(Entry.Modified.has_value());
            EXPECT_TRUE(Entry.LongName.startsWith(QLatin1String("-rw"))) << Entry.LongName.toStdString();
        }
        return true;
    });
    listed.sort();
    EXPECT_EQ(listed, QStringList({QStringLiteral("."), QStringLiteral(".."), QStringLiteral("one.CSV"),
                                   QStringLiteral("sub"), QStringLiteral("two.txt")}));
    EXPECT_THROW(sftp.List(folder + QStringLiteral("/missing"), [](const TSftpEntry &) { return true; }),
                 EZelError);
}

TEST_F(SftpClientTest, AnUnknownOrChangedHostKeyIsRefused)
{
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("sshd")));
    const QString folder = makeTempDir();
    // The server's name with another key: the key changed, or another server answers.
    QFile changed(folder + QStringLiteral("/changed"));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write(QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 "
                                 "AAAAC3NzaC1lZDI1NTE5AAAAIGn8Z9y0aWs0gbI3bVKFjrMqFqMfmFzDqmOM0nJ+7Lo4\n")
                      .arg(server->port)
                      .toUtf8());
    changed.close();
    const struct
    {
        QString File;
        const char *Says;
    } cases[] = {{folder + QStringLiteral("/changed"), "differs"},
                 {folder + QStringLiteral("/missing"), "is not in"}};
    for (const auto &c : cases) {
        TNetSettings settings = NetSettings();
        settings.KnownHostsFile = c.File;
        SetNetSettings(settings);
        TSftpClient sftp;
        configure(sftp, *server);
        try {
            sftp.Connect();
            ADD_FAILURE() << "connected with " << c.File.toStdString();
        } catch (const EZelError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.Says))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QLatin1String("SHA256:"))) << error.message().toStdString();
        }
    }
}
