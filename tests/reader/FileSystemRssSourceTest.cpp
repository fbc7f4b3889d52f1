// The file-system source on a folder tree of the test, and the RSS source against the HTTPS file
// test server (tests/servers/https-files-start.sh) with the test certificate authority.

#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"
#include "support/TestServers.h"

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Checks the rows that a folder listing and an RSS feed turn into. Folder or Feed builds a
// connection, the test hands it to the fixture's Reader, and ReadData leaves the result in Rows,
// which the test compares directly or through Listed or Values. Rows outlives a single read, so a
// test that reads again and looks at the rows clears it first. The feed tests share the listing
// fixture but also need the running HTTPS server, a feed published in its folder, and the test
// authority named in the environment before they read.
class ListingSource : public ReaderTest
{
protected:
    ListingSource() { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    // Without a mask the filter is switched off altogether instead of passing an empty pattern.
    // Subfolders, file contents and limits are left to the test, which changes the returned copy
    // before handing it to the Reader.
    TReaderConnection Folder(const QString &Mask = QString())
    {
        TReaderConnection c;
        c.ConnectionType = dsFileSystem;
        c.Directory = Dir + QStringLiteral("/tree");
        c.UseFilesMask = !Mask.isEmpty();
        c.FilesMask = Mask;
        c.ReadAllData = true;
        c.ReadAllTables = true;
        return c;
    }

    // Rows by file name: the values of the columns asked for, "|"-joined.
    std::map<QString, QString> Listed(std::initializer_list<int> Columns) const
    {
        // Keying by column 1, the file name, frees the comparison from the order in which the
        // folder is listed. Two files of one name in different subfolders would share an entry,
        // the later row winning, so trees read with subfolders need distinct names.
        std::map<QString, QString> byName;
        for (const SeenRow &r : Rows) {
            QStringList picked;
            for (int c : Columns)
                picked << r.Values.value(c);
            byName[r.Values.value(1)] = picked.join(QLatin1Char('|'));
        }
        return byName;
    }
};

TEST_F(ListingSource, FilesWithSizesTimesAndAttributes)
{
    const QString a = WriteFile(QStringLiteral("tree/a.csv"), "abc");
    WriteFile(QStringLiteral("tree/b.txt"), "hello");
    const QString hidden = WriteFile(QStringLiteral("tree/.hidden.csv"), "h");
    WriteFile(QStringLiteral("tree/sub/c.csv"), "c");
    // Mode 0444 takes away the write permission. Together with the leading dot of the name it
    // accounts for the two True values in columns 4 and 5 below, where a.csv has False.
    ASSERT_EQ(::chmod(hidden.toUtf8().constData(), 0444), 0);
    // Modified 2023-03-15 12:05:00 UTC, whatever the local time zone.
    const struct timespec times[2] = {{1678881900, 0}, {1678881900, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.toUtf8().constData(), times, 0), 0);
    // A sparse file of 5 GiB: its size does not fit 32 bits.
    const QString big = Dir + QStringLiteral("/tree/big.bin");
    // The comma expression creates the empty file first and then yields big, because truncate only
    // resizes a file that exists. 5LL << 30 is 5368709120, the size expected below; the LL keeps
    // the shift from overflowing an int.
    ASSERT_EQ(
        ::truncate((WriteFile(QStringLiteral("tree/big.bin"), ""), big).toUtf8().constData(), 5LL << 30), 0);

    Reader.SetConnection(Folder());
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Reader.FReadData.size(), 10u);
    EXPECT_EQ(Reader.FReadData[7].FieldName, QStringLiteral("[File Data]"));
    const auto listed = Listed({0, 2, 4, 5, 6, 7});
    const QString tree = Dir + QStringLiteral("/tree");
    EXPECT_EQ(listed.at(QStringLiteral("a.csv")),
              tree + QStringLiteral("|3|False|False|False|Binary Data..."));
    EXPECT_EQ(listed.at(QStringLiteral(".hidden.csv")),
              tree + QStringLiteral("|1|True|True|False|Binary Data..."));
    EXPECT_EQ(listed.at(QStringLiteral("big.bin")),
              tree + QStringLiteral("|5368709120|False|False|False|Binary Data..."));
    // The file in sub must stay out, since Folder does not ask for subfolders. count is used
    // because at would throw on the missing key.
    EXPECT_EQ(listed.count(QStringLiteral("c.csv")), 0u);
    EXPECT_EQ(Listed({8}).at(QStringLiteral("a.csv")), QStringLiteral("2023-03-15 12:05:00.000"));
    EXPECT_EQ(Rows.back().Last, 1);
}

TEST_F(ListingSource, MasksSubfoldersLimitsAndContents)
{
    WriteFile(QStringLiteral("tree/a.csv"), "abc");
    // The single byte 0xE9 is not valid UTF-8, yet the last read of this test expects it back as
    // the letter é, so content that is not UTF-8 has to be converted and not dropped.
    WriteFile(QStringLiteral("tree/b.txt"), "h\xe9");
    WriteFile(QStringLiteral("tree/sub/c.csv"), "c");
    TReaderConnection c = Folder(QStringLiteral("*.csv"));
    c.SearchInSubdirectories = true;
    Reader.SetConnection(c);
    ASSERT_TRUE(Reader.ReadData());
    const auto listed = Listed({0});
    EXPECT_EQ(listed.size(), 2u);
    // Column 0 holds the folder the file lies in, not the folder the search began with, so c.csv
    // reports tree/sub.
    EXPECT_EQ(listed.at(QStringLiteral("c.csv")), Dir + QStringLiteral("/tree/sub"));

    Rows.clear();
    TReaderConnection two = Folder();
    two.ReadAllTables = false;
    two.NoOfTablesToRead = 2;
    Reader.SetConnection(two);
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Rows.size(), 2u);

    Rows.clear();
    TReaderConnection contents = Folder(QStringLiteral("b.txt"));
    contents.ReadFileContent = true;
    Reader.SetConnection(contents);
    ASSERT_TRUE(Reader.ReadData());
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].Values.value(7), QString::fromUtf8("h\xc3\xa9"));
}

// Pipes, sockets and devices are listed, never opened: a named pipe without a writer would hold the
// run for good, a device may read without end.
TEST_F(ListingSource, SpecialFilesAreListedWithoutBeingRead)
{
    WriteFile(QStringLiteral("tree/a.csv"), "abc");
    const QString tree = Dir + QStringLiteral("/tree");
    ASSERT_EQ(::mkfifo((tree + QStringLiteral("/pipe.csv")).toUtf8().constData(), 0600), 0);
    // The link itself is an ordinary directory entry, so the reader has to judge the target, a
    // device, to know that it must not read it.
    ASSERT_EQ(::symlink("/dev/zero", (tree + QStringLiteral("/zero.csv")).toUtf8().constData()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray sockPath = (tree + QStringLiteral("/sock.csv")).toUtf8();
    // Strictly less, so that at least one zero byte of the cleared address stays behind the copied
    // path and ends it. A long temporary folder fails here instead of overrunning sun_path.
    ASSERT_LT(size_t(sockPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, sockPath.constData(), size_t(sockPath.size()));
    // Binding is what creates the entry in the folder. Closing the socket later does not remove
    // it, so the size checks after the loop still find sock.csv.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

    for (const bool contents : {false, true}) {
        SCOPED_TRACE(contents ? "contents read" : "names only");
        Rows.clear();
        TReaderConnection c = Folder(QStringLiteral("*.csv"));
        c.ReadFileContent = contents;
        Reader.SetConnection(c);
        ASSERT_TRUE(Reader.ReadData());
        // Special files show the placeholder when only names are read and an empty text when
        // contents are asked for; only a.csv then delivers real data.
        const QString data = contents ? QString() : QStringLiteral("Binary Data...");
        const std::map<QString, QString> expected = {
            {QStringLiteral("a.csv"), QStringLiteral("3|") + (contents ? QStringLiteral("abc") : data)},
            {QStringLiteral("pipe.csv"), QStringLiteral("0|") + data},
            {QStringLiteral("sock.csv"), QStringLiteral("0|") + data},
            {QStringLiteral("zero.csv"), QStringLiteral("0|") + data},
        };
        // Comparing whole maps also catches an entry too many or too few, not just wrong values.
        EXPECT_EQ(Listed({2, 7}), expected);
    }
    ::close(sock);

    // The size a script or a file source asks for is 0 for them, and nothing is opened either.
    for (const char *name : {"pipe.csv", "sock.csv", "zero.csv"})
        EXPECT_EQ(FileSizeOf(tree + QLatin1Char('/') + QLatin1String(name)), 0) << name;
    EXPECT_EQ(FileSizeOf(tree + QStringLiteral("/a.csv")), 3);
    // A folder has no size to report and raises an error, unlike the pipe, socket and device,
    // which answer 0.
    EXPECT_THROW(FileSizeOf(tree), EZelError);
}

class RssSource : public ListingSource
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_SERVER(found, serverFacts(QStringLiteral("https-files")));
        Server = found;
        // The variable belongs to the whole process, so it must be set before the first read of a
        // test and is removed again in TearDown to keep it from reaching other tests.
        qputenv("FERROLIN_CA_FILE", testCaFile().toUtf8());
    }
    void TearDown() override { qunsetenv("FERROLIN_CA_FILE"); }

    // Publishes a feed on the server; its address.
    QString Publish(const QString &Name, const QByteArray &Body) const
    {
        // Opening for writing replaces a feed of the same name left by an earlier test. The file
        // is closed when the function returns, so the body is complete on disk before the address
        // is used. The check is an EXPECT because an ASSERT cannot stand in a function that
        // returns a value.
        QFile file(Server->database + QLatin1Char('/') + Name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Body);
        return QStringLiteral("https://localhost:%1/%2").arg(Server->port).arg(Name);
    }

    TReaderConnection Feed(const QString &Address)
    {
        TReaderConnection c;
        c.ConnectionType = dsRSS;
        c.SourceFile = Address;
        c.ReadAllData = true;
        return c;
    }

    std::optional<ServerInfo> Server;
};

// The first item has two categories and a description that goes on with a nested element after its
// CDATA part; the expected row keeps only category a and the CDATA text. The other two items leave
// out elements, which must come out as empty columns without shifting the rest: item 2 becomes
// 2||||two||.
const QByteArray Items =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss version=\"2.0\"><channel><title>t</title>"
    "<item><guid>1</guid><category>a</category><category>b</category><author>x@y</author>"
    "<pubDate>Wed, 15 Mar 2023 12:00:00 GMT</pubDate><title>Caf\xe9</title>"
    "<description><![CDATA[<b>bold</b>]]><p>inner</p></description><link>https://e/1</link></item>"
    "<item><guid>2</guid><title>two</title></item>"
    "<item><guid>3</guid></item></channel></rss>";

TEST_F(RssSource, ItemsBecomeRows)
{
    // Read through one redirect; the declared encoding is honoured.
    const QString address = Publish(QStringLiteral("feed.xml"), Items);
    Reader.SetConnection(
        Feed(address.section(QLatin1Char('/'), 0, 2) + QStringLiteral("/redirect/feed.xml")));
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(),
              (QStringList{QString::fromUtf8(
                               "1|a|x@y|Wed, 15 Mar 2023 12:00:00 GMT|Caf\xc3\xa9|<b>bold</b>|https://e/1"),
                           QStringLiteral("2||||two||"), QStringLiteral("3||||||")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 3 Record(s)")));
    EXPECT_EQ(Rows[2].Last, 1);
    EXPECT_EQ(Rows[1].Last, 0);

    Rows.clear();
    TReaderConnection one = Feed(address);
    one.ReadAllData = false;
    one.NoOfRecordsToRead = 1;
    Reader.SetConnection(one);
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Rows.size(), 1u);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 1 records/lines/messages")));
    // A feed has a fixed set of seven columns, however few elements its items fill.
    EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), 7);
}

TEST_F(RssSource, UntrustedServersMissingFeedsAndOtherSchemesFail)
{
    const QString address = Publish(QStringLiteral("feed.xml"), Items);
    // An address the server does not have, a scheme other than HTTPS that names a file normally
    // present, so that its absence is not what fails, and an empty address.
    const QString failing[] = {address.section(QLatin1Char('/'), 0, 2) + QStringLiteral("/none.xml"),
                               QStringLiteral("file:///etc/passwd"), QString()};
    for (const QString &bad : failing) {
        Reader.SetConnection(Feed(bad));
        EXPECT_THROW(Reader.ReadData(), EZelError) << bad.toStdString();
    }
    // Without the test authority the server's certificate is not trusted.
    qunsetenv("FERROLIN_CA_FILE");
    // The address is the one published above, so only the missing authority can make the
    // difference. This needs the variable to be looked up again for each read, because the earlier
    // ones ran with it set.
    Reader.SetConnection(Feed(address));
    EXPECT_THROW(Reader.ReadData(), EZelError);
    EXPECT_TRUE(Rows.empty());
}

} // namespace
