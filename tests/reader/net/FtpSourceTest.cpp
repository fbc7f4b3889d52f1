// The FTP directory kind against vsftpd (plain and TLS) and sshd (SFTP): listing rows, the row
// limit, TLS that cannot be had, the SFTP mask.

#include "NetSourceFixture.h"

#include <QDir>
#include <QFile>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// A folder under the server's root with Count files "f01.txt"... and one "Upper.CSV".
QString fillFolder(const QString &Root, const QString &Name, int Count)
{
    const QString folder = Root + QLatin1Char('/') + Name;
    // Files left by an earlier run would change the row counts, so the folder is rebuilt from
    // nothing.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Two files whose extensions differ in case. The mask "*.txt" leaves both out, so a test using
    // it gets exactly Count rows; without a mask the folder lists Count + 2 files.
    QStringList files{QStringLiteral("Upper.CSV"), QStringLiteral("lower.csv")};
    for (int i = 1; i <= Count; ++i)
        files << QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString &file : files) {
        // Each file holds three bytes, which the tests expect as Size "3". The QFile closes at the
        // end of each pass, so the content is on disk before a server lists it.
        QFile f(folder + QLatin1Char('/') + file);
        if (f.open(QIODevice::WriteOnly))
            f.write("abc");
    }
    return folder;
}

// Tls picks the protocol: 0 is plain FTP, 1 implicit TLS, 2 explicit TLS that is required, 3
// explicit TLS without that demand, 4 SFTP. ReadAllData is on, so a test of the row limit has to
// switch it off.
TReaderConnection ftpConnection(const ServerInfo &Server, int Tls, const QString &Directory)
{
    TReaderConnection connection;
    connection.ConnectionType = dsFTP;
    connection.Logon.Server = Server.host;
    connection.Logon.Port = Server.port;
    connection.Logon.UserName = Server.user;
    connection.Logon.Password = Server.password;
    connection.Tls.Mode = Tls;
    connection.Directory = Directory;
    connection.Passive = true;
    connection.ReadAllData = true;
    return connection;
}

} // namespace

class FtpSourceTest : public NetSourceTest
{};

TEST_F(FtpSourceTest, ListingsBecomeRows)
{
    // Each TLS mode is paired with the log line that proves it was used. The server vsftpd-tls
    // appears twice because modes 2 and 3 differ in the demand, not in the server.
    const struct
    {
        const char *Server;
        int Tls;
        const char *ProtocolLine;
    } cases[] = {
        {"vsftpd-plain", 0, "Information: Using File Transfer Protocol"},
        {"vsftpd-implicit", 1, "Information: FTP over implicit TLS/SSL"},
        {"vsftpd-tls", 2, "Information: FTP over explicit TLS/SSL Require TLS"},
        {"vsftpd-tls", 3, "Information: FTP over explicit TLS/SSL"},
    };
    for (const auto &c : cases) {
        FERROLIN_REQUIRE_SERVER(server, serverFacts(QLatin1String(c.Server)));
        SCOPED_TRACE(c.Server);
        // The server's database field holds its root folder on disk, so what is created here as
        // root/reader-ftp is /reader-ftp to the FTP client.
        fillFolder(server->database, QStringLiteral("reader-ftp"), 3);
        // The fixture gathers rows and log lines over several reads, so the previous case must be
        // cleared or its rows would be counted again.
        Rows.clear();
        Log.clear();
        TReaderConnection connection = ftpConnection(*server, c.Tls, QStringLiteral("/reader-ftp"));
        connection.FilesMask = QStringLiteral("*.txt");
        ASSERT_TRUE(Read(connection)) << Log.join('\n').toStdString();
        ASSERT_EQ(Rows.size(), 3u) << Log.join('\n').toStdString();
        EXPECT_EQ(Rows[0][1].FieldName, "Size");
        EXPECT_EQ(Value(0, "[FileName]"), "f01.txt");
        EXPECT_EQ(Value(0, "Size"), "3");
        // The rights of a file created under umask 022: 0666 less the write bits of group and
        // others.
        EXPECT_EQ(Value(0, "[Permissions]"), "-rw-r--r--");
        // The time varies from run to run, so only its length is checked: "2024-01-31 12:30:00"
        // has 19 characters.
        EXPECT_EQ(Value(0, "[Modified]").size(), 19);
        EXPECT_TRUE(Logged(QLatin1String(c.ProtocolLine)));
        EXPECT_TRUE(Logged("Information: Found: 3 File(s)"));
    }
}

TEST_F(FtpSourceTest, RowLimitAndTlsThatCannotBeHad)
{
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("vsftpd-plain")));
    // Twelve files with the two CSV ones, and no mask is set. The expected "Found: 3" therefore
    // counts the rows delivered, not the files in the folder.
    fillFolder(server->database, QStringLiteral("reader-ftp-limit"), 10);
    // No leading slash: the path is relative to the folder the log-in starts in.
    TReaderConnection connection = ftpConnection(*server, 0, QStringLiteral("reader-ftp-limit"));
    connection.ReadAllData = false;
    connection.NoOfRecordsToRead = 3;
    ASSERT_TRUE(Read(connection));
    EXPECT_EQ(Rows.size(), 3u);
    EXPECT_TRUE(Logged("Information: Read first 3 records/lines/messages"));
    EXPECT_TRUE(Logged("Information: Found: 3 File(s)"));
    EXPECT_TRUE(Reader.Cancel());

    // TLS asked for, required or not, from a server without it: no session in clear.
    for (int tls : {2, 3}) {
        Rows.clear();
        Log.clear();
        EXPECT_THROW(Read(ftpConnection(*server, tls, QStringLiteral("reader-ftp-limit"))), EZelError);
        EXPECT_TRUE(Logged("Error: Failed"));
        EXPECT_TRUE(Rows.empty());
    }
}

// UseHostCommand names the virtual host before the log-in (the ProFTPD of tests/servers lists
// virtual-a.txt and virtual-b.txt for "localhost", default.txt without HOST); over implicit TLS,
// which starts before any command, it cannot be sent, and the log says so.
TEST_F(FtpSourceTest, TheHostCommandChoosesTheVirtualHost)
{
    FERROLIN_REQUIRE_SERVER(proftpd, serverFacts(QStringLiteral("proftpd")));
    FERROLIN_REQUIRE_SERVER(implicit, serverFacts(QStringLiteral("vsftpd-implicit")));
    TReaderConnection connection = ftpConnection(*proftpd, 0, QStringLiteral("/"));
    // The name in Logon.Server is the one the HOST command announces, so it has to be the name of
    // the virtual host.
    connection.Logon.Server = QStringLiteral("localhost");
    // The same connection is read twice with only the flag changed, so the different listings can
    // only come from the HOST command.
    for (const bool useHost : {true, false}) {
        Rows.clear();
        connection.UseHostCommand = useHost;
        ASSERT_TRUE(Read(connection)) << Log.join('\n').toStdString();
        QStringList names;
        for (size_t i = 0; i < Rows.size(); ++i)
            names << Value(i, "[FileName]");
        names.sort();
        EXPECT_EQ(names,
                  useHost ? QStringList({"virtual-a.txt", "virtual-b.txt"}) : QStringList({"default.txt"}));
    }

    fillFolder(implicit->database, QStringLiteral("reader-ftp-host"), 1);
    Rows.clear();
    Log.clear();
    // Built anew, so that neither "localhost" nor the former port is carried over. The HOST
    // command that cannot be sent costs a warning, and the read still delivers its row.
    connection = ftpConnection(*implicit, 1, QStringLiteral("/reader-ftp-host"));
    connection.UseHostCommand = true;
    connection.FilesMask = QStringLiteral("*.txt");
    ASSERT_TRUE(Read(connection)) << Log.join('\n').toStdString();
    EXPECT_EQ(Rows.size(), 1u);
    EXPECT_TRUE(
        Logged("Warning: The HOST command is not sent over implicit TLS, which starts before any command: "
               "connecting without it (explicit TLS sends it)"))
        << Log.join('\n').toStdString();
}

TEST_F(FtpSourceTest, SftpMaskIgnoresCaseAndDots)
{
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("sshd")));
    const QString folder = fillFolder(server->database, QStringLiteral("reader-sftp"), 2);
    // Over SFTP the directory is the full path on disk that fillFolder returned, not a path below
    // a server root.
    TReaderConnection connection = ftpConnection(*server, 4, folder);
    connection.Tls.Key = serversDir() + QStringLiteral("/sshd/client_key");
    connection.FilesMask = QStringLiteral("*.CSV");
    ASSERT_TRUE(Read(connection)) << Log.join('\n').toStdString();
    QStringList names;
    for (size_t i = 0; i < Rows.size(); ++i)
        names << Value(i, "[FileName]");
    names.sort();
    // Capitals sort before small letters, so Upper.CSV comes first.
    EXPECT_EQ(names, QStringList({"Upper.CSV", "lower.csv"}));
    // Row 0 may be either file: both were written alike, so rights and size hold whatever the
    // order.
    EXPECT_EQ(Value(0, "[Permissions]"), "-rw-r--r--");
    EXPECT_EQ(Value(0, "Size"), "3");
    EXPECT_TRUE(Logged("Information: SSH File Transfer Protocol"));
    EXPECT_TRUE(Logged("Information: Found: 2 File(s)"));

    // Nothing else changes, so the exception is due to the empty mask: an SFTP read without one is
    // refused.
    connection.FilesMask.clear();
    EXPECT_THROW(Read(connection), EZelError);
}
