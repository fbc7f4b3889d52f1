// Whole runs from each document source (workbook, XML, JSON, file system, RSS feed) into SQLite
// through the "SQLite3" ODBC driver, as the unattended runner runs a package.

#include "SourceRunFixture.h"
#include "support/TestServers.h"
#include "support/WorkbookFixture.h"

using namespace ferrolin;

namespace {

using test::TSourceCase;

// Each Run call names a source kind, its package keys, the two source fields to compare, the rows
// SQLite must hold as "id|name", and then the full list of fields the source offers.
class DocumentSourcesRun : public test::TSourceRunTest
{};

TEST_F(DocumentSourcesRun, EachSourceIntoSqlite)
{
    const QString book = Dir + "/people.xlsx";
    {
        test::TTestWorkbook workbook(book);
        lxw_worksheet *sheet = workbook.AddSheet("People");
        worksheet_write_string(sheet, 0, 0, "id", nullptr);
        worksheet_write_string(sheet, 0, 1, "name", nullptr);
        worksheet_write_number(sheet, 1, 0, 1, nullptr);
        worksheet_write_string(sheet, 1, 1, "Ada", nullptr);
        worksheet_write_number(sheet, 2, 0, 2, nullptr);
        worksheet_write_string(sheet, 2, 1, "Alan", nullptr);
    }
    Run({"EXCEL",
         {"SourceFile=" + book, "SourceIsTable=True", "SourceTables=People", "HeaderLines=1"},
         "[ID]",
         "[NAME]",
         {"1|Ada", "2|Alan"}},
        {"[ID]", "[NAME]"});

    const QString xml = Write("people.xml", "<People><Person><Id>1</Id><Name>Ada</Name></Person>"
                                            "<Person><Id>2</Id><Name>Alan</Name></Person></People>");
    Run({"XML",
         {"SourceFile=" + xml, "XMLTableTag=People", "XMLRecordTag=Person", "XMLIgnoreTags=True"},
         "[Id]",
         "[Name]",
         {"1|Ada", "2|Alan"}},
        {"[Id]", "[Name]"});

    const QString json =
        Write("people.json", "[{\"id\": 1, \"name\": \"Ada\"}, {\"id\": 2, \"name\": \"Alan\"}]");
    Run({"JSON", {"SourceFile=" + json}, "id", "name", {"1|Ada", "2|Alan"}}, {"id", "name"});

    // The sizes expected below are the byte counts of these texts: "abc" gives 3 and "hello" gives
    // 5. c.csv is there to be left out by the mask *.txt.
    Write("files/a.txt", "abc");
    Write("files/b.txt", "hello");
    Write("files/c.csv", "no");
    Run({"FILESYSTEM",
         {"Directory=" + Dir + "/files", "FileUseMask=True", "FileMask=*.txt"},
         "[File Name]",
         "[Size]",
         {"a.txt|3", "b.txt|5"}},
        {"[Directory]", "[File Name]", "[Size]", "[Created Date]", "[Read Only]", "[Hidden]", "[Archive]",
         "[File Data]", "[Modified Date]", "[Accessed Date]"});
}

TEST_F(DocumentSourcesRun, FeedIntoSqlite)
{
    FERROLIN_REQUIRE_SERVER(server, test::serverFacts("https-files"));
    // Set before Run, because the feed is fetched over https from the local test server and its
    // certificate has to be accepted.
    qputenv("FERROLIN_CA_FILE", test::testCaFile().toUtf8());
    // The server's database entry is used as the folder it serves: a file written there is fetched
    // as /people-feed.xml.
    QFile feed(server->database + "/people-feed.xml");
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.write("<rss version=\"2.0\"><channel><item><guid>1</guid><title>Ada</title></item>"
               "<item><guid>2</guid><title>Alan</title></item></channel></rss>");
    // Closing flushes the buffered text, so the server can deliver the whole feed.
    feed.close();
    Run({"RSS",
         {QStringLiteral("SourceFile=https://localhost:%1/people-feed.xml").arg(server->port)},
         "[guid]",
         "[Title]",
         {"1|Ada", "2|Alan"}},
        {"[guid]", "[category]", "[Author]", "[pubDate]", "[Title]", "[Description]", "[link]"});
    qunsetenv("FERROLIN_CA_FILE");
}

} // namespace
