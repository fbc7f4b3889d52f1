#include "platform/net/FtpClient.h"
#include "platform/net/FtpListParser.h"
#include "platform/net/SftpClient.h"

#include "foundation/ZelException.h"

#include "NetTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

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
