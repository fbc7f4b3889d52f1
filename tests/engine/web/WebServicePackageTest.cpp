// Whole package runs with the web-service sources into SQLite (through the "SQLite3" ODBC driver)
// and with the Salesforce and Slemma targets, against local fakes of the services.

#include "support/FakeHttpsServer.h"
#include "support/TestEnv.h"
#include "support/TestPackage.h"

#include "connectors/SlemmaRestDMUn.h"
#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "reader/DataReader.h"
#include "reader/impDMun.h"
#include "writers/SlemmaImporterDMUn.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Feeds the SQL to the sqlite3 command-line shell on standard input and returns its output lines,
// with empty ones dropped. The exit code and error output are not looked at, so a shell that
// cannot start or a failing statement shows up here as an empty or short list.
QStringList Sqlite(const QString &Database, const QString &Sql)
{
    QProcess p;
    p.start("sqlite3", {Database});
    p.write(Sql.toUtf8());
    // End of input is what makes the shell quit. With the channel left open it would go on waiting
    // for SQL, and the wait below would last its full 60 seconds.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The fake services: Salesforce (token, query pages, records), OData, BrightPearl, Google, Slemma.
FakeResponse Serve(const FakeRequest &R, std::map<QByteArray, QByteArray> &Records)
{
    const QByteArray path = R.path();
    if (path == "/services/oauth2/token")
        return FakeResponse{200,
                            "application/x-www-form-urlencoded",
                            "access_token=T&instance_url=https%3A%2F%2Fna1.salesforce.com",
                            {}};
    // First of two pages: done is false and nextRecordsUrl leads to the p2 branch, which holds the
    // third record. A reader that stopped here would deliver two rows although totalSize says 3.
    if (path == "/services/data/v38.0/query/")
        return jsonReply(
            R"({"totalSize":3,"done":false,"nextRecordsUrl":"/services/data/v38.0/query/p2","records":[
            {"attributes":{"type":"Account"},"Id":"001","Name":"Ann"},{"attributes":{"type":"Account"},"Id":"002","Name":"Bo"}]})");
    if (path == "/services/data/v38.0/query/p2")
        return jsonReply(
            R"({"totalSize":3,"done":true,"records":[{"attributes":{"type":"Account"},"Id":"003","Name":null}]})");
    // Must stay ahead of the record branch below, whose prefix this path shares. Otherwise
    // "describe/" would be taken for a record id and answered with 404.
    if (path == "/services/data/v38.0/sobjects/Account/describe/")
        return jsonReply(R"({"fields":[{"name":"Id","type":"id","length":18,"nillable":false},
            {"name":"Name","type":"string","length":80,"nillable":true},{"name":"Ext__c","type":"string","length":20,"nillable":true}]})");
    if (path.startsWith("/services/data/v38.0/sobjects/Account/")) {
        // The prefix tested above is 38 characters long, so what remains is the record id:
        // ".../Account/001" gives "001".
        const QByteArray id = path.mid(38);
        if (R.method == "POST") {
            // Posted bodies share the one key "new", so after several inserts the map shows the
            // last one.
            Records["new"] = R.body;
            return jsonReply(R"({"id":"009","success":true})", 201);
        }
        // An id that is not in the map counts as missing at the service. GET, PATCH and DELETE on
        // it therefore fail, and a PATCH never creates a record.
        if (!Records.count(id))
            return jsonReply(R"([{"errorCode":"NOT_FOUND","message":"not found"}])", 404);
        if (R.method == "DELETE")
            Records.erase(id);
        else if (R.method == "PATCH")
            Records[id] = R.body;
        return R.method == "GET" ? jsonReply(Records[id]) : FakeResponse{204, "", "", {}};
    }
    if (path == "/svc/$metadata")
        return xmlReply(
            R"(<edmx:Edmx xmlns:edmx="e"><Schema Namespace="N"><EntityType Name="P"><Property Name="Id"/>
            <Property Name="Name"/></EntityType><EntitySet Name="People" EntityType="N.P"/></Schema></edmx:Edmx>)");
    if (path == "/svc/People")
        return jsonReply(R"({"value":[{"Id":1,"Name":"Ann"},{"Id":2,"Name":null}]})");
    // The log-in is judged by the password text in the JSON body alone. Anything but "good" gets
    // the 401 that the refused log-in test looks for.
    if (path == "/acme/authorise")
        return R.body.contains("\"password\":\"good\"")
                   ? jsonReply(R"({"response":"bp"})")
                   : jsonReply(R"({"errors":[{"message":"Unauthorised"}]})", 401);
    // Rows come as bare arrays and the column names separately under metaData, so a value finds
    // its name by position: 1 belongs to contactId and "Ann" to firstName.
    if (path == "/2.0.0/acme/contact-service/contact-search")
        return jsonReply(
            R"({"response":{"results":[[1,"Ann"],[2,"Bo"]],"metaData":{"resultsAvailable":2,"resultsReturned":2,
            "firstResult":1,"lastResult":2,"columns":[{"name":"contactId"},{"name":"firstName"}]}}})");
    if (path == "/oauth2/v3/token")
        return jsonReply(R"({"access_token":"g","expires_in":3600})");
    // The two entries carry their key in different link forms: 0AbCd is a path segment after
    // "worksheets", 0XyZ is the key parameter of the query. The table list test expects both to be
    // found.
    if (path == "/feeds/spreadsheets/private/full")
        return xmlReply(R"(<feed xmlns="http://www.w3.org/2005/Atom"><entry><title>Sales</title>
            <content src="https://docs.google.com/a"/>
            <link rel="alternate" href="https://spreadsheets.google.com/feeds/worksheets/0AbCd/private/full"/></entry>
            <entry><title>Stock</title><content src="https://docs.google.com/b"/>
            <link rel="alternate" href="https://docs.google.com/ccc?key=0XyZ"/></entry></feed>)");
    // Slemma calls of this kind are told apart by their query string, whatever the path.
    if (R.query() == "s=ObjectService&m=getObjects")
        return jsonReply(R"([{"Id":42,"Name":"Sales"},{"Id":7,"Name":"Stock"}])");
    if (path == "/spreadsheets/d/0AbCd/export")
        return FakeResponse{200, "text/tab-separated-values", "id\tname\n1\tAnn\n2\tBo\n", {}};
    // Both fields are named Id on purpose. The source test reads the second as Id_2, and the
    // upload test gets a header with Id twice.
    if (R.query() == "s=SourceService&m=openSchema")
        return jsonReply(
            R"({"UserData":{"Fields":[{"InputName":"Id","TypeName":"text"},{"InputName":"Id","TypeName":"text"}],
            "Rows":[["1","a"],["2",null]]}})");
    if (path == "/api/ImportService/import") {
        // The request target is kept along with the body, so a test can check the query parameters
        // as well as the uploaded rows.
        Records["upload"] = R.target + "\n" + R.body;
        return jsonReply("{}");
    }
    // Requests that match no branch get a 404, so a wrong address is answered as an error and not
    // as an empty success.
    return jsonReply("{}", 404);
}

// Fixture that ties the fake server, its record store, a SQLite file and the importer's log
// together. Tests preset or inspect records around a call to Run. GoogleTest builds a new fixture
// for each test, but tests that loop over cases share one, so they reset the state they depend on
// themselves.
class WebServicePackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started()) << server.why().toStdString();
        server.routeAllClients();
        // The handler works on the fixture's own map, so what a test puts into records is what the
        // service holds, and what the importer sends can be read back there.
        server.setHandler([this](const FakeRequest &R) { return Serve(R, records); });
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        dir = makeTempDir();
        database = dir + "/target.db";
        SetSlemmaAppCredentials("12345", "secret");
    }

    // Runs the package into table t (id, name) of the SQLite database, or into Target.
    bool Run(TTestPackage Package, QString &Error)
    {
        // Packages whose target type is still APPLICATION are redirected to SQLite. Those that
        // name SALESFORCE or SLEMMA keep their own target, keys and blocks. The package is passed
        // by value, so the caller's copy stays as it was.
        if (Package.TargetType == "APPLICATION") {
            // Recreating the table keeps rows of an earlier case in the same test out of the next
            // comparison.
            Sqlite(database, "DROP TABLE IF EXISTS t; CREATE TABLE t (id VARCHAR(20), name VARCHAR(40));");
            Package.TargetType = "ODBC";
            Package.TargetTable = "t";
            Package.TargetKeys = {"Server=DRIVER=SQLite3;Database=" + database};
            // The first source field goes to id and the second to name, whatever they are called.
            // For the Slemma case that means Id to id and Id_2 to name. value() yields an empty
            // string when the list is too short, where indexing would be out of range.
            Package.Blocks = {TTestBlock("id", "Mapped To", Package.SourceFields.value(0)),
                              TTestBlock("name", "Mapped To", Package.SourceFields.value(1))};
        }
        tZELImporter e;
        e.ParseConnection = true;
        e.DecodeScript(Package.Lines());
        e.onWriteToLog = [this](const TLogMessage &M) { log << M.Status + ": " + M.MessageText; };
        e.RejectedFile = dir + "/rejected.tab";
        // Both connections are read from the importer and handed back through their setters, so
        // these two lines have to come after DecodeScript.
        e.SetRConnection(e.RConnection());
        e.SetWConnection(e.WConnection());
        return e.ImportData(Error);
    }

    QStringList Target()
    {
        // The shell prints NULL and an empty string alike, hence the visible marker. Columns are
        // joined with "|", so a row reads "003|<null>", and the ordering makes the list comparable
        // as a whole.
        return Sqlite(database, "SELECT id, coalesce(name, '<null>') FROM t ORDER BY id;");
    }

    // One server stands in for all these hosts. Serve looks at path and query, not at the host
    // name.
    FakeHttpsServer server{{"login.salesforce.com", "na1.salesforce.com", "odata.example.com",
                            "ws-eu1.brightpearl.com", "www.googleapis.com", "docs.google.com", "slemma.com",
                            "spreadsheets.google.com"}};
    std::map<QByteArray, QByteArray> records;
    QString dir, database;
    QStringList log;
};

TEST_F(WebServicePackageTest, SourcesIntoSqlite)
{
    struct TCase
    {
        const char *Name;
        QString Type;
        QStringList Keys;
        QStringList Fields;
        // Expected contents of table t, in the form and order in which Target returns them.
        QStringList Rows;
    };
    // Several cases cover a special point: the Salesforce rows span two pages, the Google sheet's
    // first line must be skipped as a header, and Slemma's repeated Id column must become Id_2.
    // Three of them also carry a null name through to the database.
    const std::vector<TCase> cases{
        {"Salesforce query over two pages",
         "SALESFORCE",
         {"Environment=https://login.salesforce.com", "Client_id=c", "Client_Secret=s", "UserName=u",
          "Password=p", "SourceIsTable=False", "SelectStatement=SELECT Id, Name FROM Account",
          "ReadAllData=True"},
         {"[ACCOUNT.ID]", "[ACCOUNT.NAME]"},
         {"001|Ann", "002|Bo", "003|<null>"}},
        {"OData entity set",
         "ODATA",
         {"SourceFile=https://odata.example.com/svc/", "SourceIsTable=True", "SourceTables=People",
          "ReadAllData=True", "ReadAllTables=True"},
         {"ID", "NAME"},
         {"1|Ann", "2|<null>"}},
        {"BrightPearl search",
         "cBRIGHTPEARL",
         {"UserName=acme", "Email=e", "Password=good", "OdbcDsnName=eu1", "Database=contact",
          "ReadAllData=True"},
         {"[CONTACTID]", "[FIRSTNAME]"},
         {"1|Ann", "2|Bo"}},
        {"Google worksheet",
         "GOOGLESPREADSHEET",
         {"SourceTable=Sales=0AbCd", "Client_id=c", "Client_Secret=s", "Security_Token=r", "HeaderLines=1",
          "ReadAllData=True", "Quote=\""},
         {"id", "name"},
         {"1|Ann", "2|Bo"}},
        {"Slemma data source",
         "SLEMMA",
         {"SourceTable=Sales=42", "Client_id=c", "Client_Secret=s", "Security_Token=t", "ReadAllData=True",
          "SourceIsTable=True", "SourceTables=Sales=42", "ReadAllTables=True"},
         {"Id", "Id_2"},
         {"1|a", "2|<null>"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        log.clear();
        TTestPackage package(c.Fields);
        package.SourceType = c.Type;
        package.SourceKeys = c.Keys;
        QString error;
        ASSERT_TRUE(Run(package, error)) << error.toStdString() << "\n" << log.join('\n').toStdString();
        EXPECT_EQ(Target(), c.Rows) << log.join('\n').toStdString();
    }
    // No temporary worksheet file is left behind.
    EXPECT_TRUE(QDir::temp().entryList({"~~*.tab"}).isEmpty());
}

// The editor's table lists and column-count probes of the Google and Slemma kinds.
TEST_F(WebServicePackageTest, ServiceTableListsAndColumnProbes)
{
    const struct
    {
        TDataSourceType Kind;
        QStringList Tables;
        int Columns;
    } cases[] = {
        {dsGoogleSpreadsheet, {"Sales=0AbCd", "Stock=0XyZ"}, 2},
        {dsSlemma, {"Sales=42", "Stock=7"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TReaderConnection connection;
        connection.ConnectionType = c.Kind;
        connection.Service.Client_id = "c";
        connection.Service.Client_Secret = "s";
        connection.Service.Security_Token = "t";
        // The table is given as name=id, the same form in which the list call returns its entries.
        connection.Table = "Sales=" + QString(c.Kind == dsSlemma ? "42" : "0AbCd");
        QStringList tables;
        TimpDM().GetTablesListR(connection, tables, false, true);
        EXPECT_EQ(tables, c.Tables);
        TDataReader reader;
        reader.SetConnection(connection);
        // The expected value is the number of columns, not of separators: the Google sheet has one
        // tab per line and still counts as 2.
        EXPECT_EQ(reader.EstimateNumberOfDelimiters(), c.Columns);
    }
    EXPECT_TRUE(QDir::temp().entryList({"~~*.tab"}).isEmpty());
}

// The password "bad" leads to the fake's 401 reply. The run has to fail, and the status code has
// to reach the error text.
TEST_F(WebServicePackageTest, ARefusedBrightPearlLogInFailsTheRun)
{
    TTestPackage package({"[CONTACTID]", "[FIRSTNAME]"});
    package.SourceType = "cBRIGHTPEARL";
    package.SourceKeys = {"UserName=acme", "Email=e", "Password=bad", "OdbcDsnName=eu1", "Database=contact"};
    QString error;
    EXPECT_FALSE(Run(package, error));
    EXPECT_TRUE(error.contains("401")) << error.toStdString();
}

TEST_F(WebServicePackageTest, SalesforceTargetForEveryTransformation)
{
    QFile data(dir + "/rows.csv");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // Record 001 is held by the fake and 404 is not, so one file exercises both the found and the
    // missing path of a transformation.
    data.write("id,name\r\n001,Zoë\r\n404,Nobody\r\n");
    data.close();
    struct TCase
    {
        const char *Transformation;
        QStringList Expected; // what the fake holds afterwards, by id
    };
    const std::vector<TCase> cases{
        {"ADD", {"new={\"Name\":\"Nobody\"}"}},
        {"ADDONLY", {"001=old", "new={\"Name\":\"Nobody\"}"}},
        {"ADDUPDATE", {"001={\"Name\":\"Zo\\u00eb\"}", "new={\"Name\":\"Nobody\"}"}},
        {"UPDATE", {"001={\"Name\":\"Zo\\u00eb\"}"}},
        {"DELETE", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Transformation);
        // Each case starts from the same single record. The text "old" shows afterwards whether it
        // was overwritten.
        records = {{"001", "old"}};
        TTestPackage package({"id", "name"});
        package.SourceKeys = TTestPackage::DelimitedFileKeys(dir + "/rows.csv");
        package.TargetType = "SALESFORCE";
        package.TargetTable = "Account";
        package.Transformation = c.Transformation;
        package.TargetKeys = {"Environment=https://login.salesforce.com", "Client_id=c", "Client_Secret=s",
                              "UserName=u", "Password=p"};
        TTestBlock id("Id", "Mapped To", "id");
        // The key column identifies the record and is not sent as data, which is why the expected
        // bodies hold Name without Id.
        id.Block.Key = true;
        package.Blocks = {id, TTestBlock("Name", "Mapped To", "name")};
        QString error;
        Run(package, error);
        QStringList held;
        // std::map iterates in key order, so "001" comes before "new" and the lists can be
        // compared directly.
        for (const auto &[key, value] : records)
            held << QString::fromUtf8(key + "=" + value);
        if (QString(c.Transformation) == "ADD")
            EXPECT_EQ(held, (QStringList{"001=old", "new={\"Name\":\"Nobody\"}"}));
        else
            EXPECT_EQ(held, c.Expected) << log.join('\n').toStdString();
    }
}

TEST_F(WebServicePackageTest, SlemmaTargetUploadsAddedRowsOnly)
{
    // A value with a comma, quotes and a line break is wrapped in quotes and its inner quotes are
    // doubled, while a plain value passes unchanged.
    EXPECT_EQ(CsvValue("Ann, \"A\"\r\n"), QString("\"Ann, \"\"A\"\"\r\n\""));
    EXPECT_EQ(CsvValue("plain"), QString("plain"));
    QFile data(dir + "/rows.csv");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("id,name\r\n1,\"Ann, \"\"A\"\"\"\r\n2,Bo\r\n");
    data.close();
    for (const char *transformation : {"ADD", "UPDATE"}) {
        SCOPED_TRACE(transformation);
        // Without this the upload stored by the ADD pass would still be there, and the check that
        // UPDATE sends nothing would fail.
        records.clear();
        TTestPackage package({"id", "name"});
        package.SourceKeys = TTestPackage::DelimitedFileKeys(dir + "/rows.csv");
        package.TargetType = "SLEMMA";
        package.TargetTable = "Sales=42";
        package.Transformation = transformation;
        package.TargetKeys = {"Client_id=c", "Client_Secret=s", "Security_Token=t"};
        TTestBlock id("Id", "Mapped To", "id");
        id.Block.Key = true;
        package.Blocks = {id};
        QString error;
        const bool ok = Run(package, error);
        if (QString(transformation) == "ADD") {
            ASSERT_TRUE(ok) << error.toStdString();
            const QByteArray upload = records["upload"];
            // Of the table "Sales=42" the part before the equals sign appears as the name, and
            // append=1 asks for the rows to be added.
            EXPECT_TRUE(upload.startsWith(
                "/api/ImportService/import?name=Sales&delimiter=,&withheader=1&nullstr=&append=1"))
                << upload.constData();
            // The fake schema has two columns called Id, so the single mapped block fills both:
            // source row 1 goes out as "1,1".
            EXPECT_TRUE(upload.contains("Id,Id\r\n1,1\r\n2,2\r\n")) << upload.constData();
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains("only adds rows")) << error.toStdString();
            // The refusal has to come before anything is uploaded, so the store must still be
            // empty.
            EXPECT_TRUE(records.empty());
        }
    }
}

} // namespace
