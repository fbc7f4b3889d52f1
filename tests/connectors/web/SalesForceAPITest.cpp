/*
 * Tests the Salesforce client against a fake of the service that keeps its own state: the current
 * token, a table of accounts and an optional query function. Most calls need a token first, which
 * the client fetches from the log-in host and then uses at the instance address returned with it.
 * Queries deliver rows through a callback, page by page, and the tests cover stopping, failing and
 * falling back in the middle of that. The SOAP log-in and bulk job test replaces the fake with a
 * handler of its own.
 */
#include "connectors/SalesForceAPI.h"
#include "connectors/TokenClock.h"
#include "foundation/ZelException.h"

#include "support/FakeHttpsServer.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// The first host issues tokens; the second is the instance address in the token reply, where the
// data requests go.
const QStringList salesforceHosts{QStringLiteral("login.salesforce.com"),
                                  QStringLiteral("na1.salesforce.com")};

QUrlQuery formOf(const QByteArray &Body)
{
    return QUrlQuery(QString::fromUtf8(Body));
}

QString decodedQuery(const FakeRequest &Request)
{
    // Takes everything after the first equals sign, whatever the parameter is called, so
    // "q=Id%3D1" gives "Id=1". This fits requests with a single parameter; a second one would stay
    // in the text.
    return QUrl::fromPercentEncoding(Request.query().mid(Request.query().indexOf('=') + 1));
}

// The parts of the Salesforce REST interface the client uses, from its public documentation.
struct FakeSalesforce
{
    int tokensIssued = 0;
    // Just the latest token is accepted; issuing a new one ends the one before.
    QByteArray currentToken;
    // DELETE removes entries, so the outcome of a later request depends on the earlier ones.
    std::map<QByteArray, QByteArray> accounts{{"001A", R"({"Id":"001A","Name":"Acme"})"}};
    // While this is unset, query requests fall through to the 404 at the end.
    std::function<FakeResponse(const FakeRequest &)> query;

    FakeResponse operator()(const FakeRequest &R)
    {
        if (R.path() == "/services/oauth2/token") {
            const QUrlQuery form = formOf(R.body);
            // The secret and the password contain an ampersand, so they match only if the client
            // encodes them: a raw "c&secret" would end the value after "c". The password field is
            // the password with the security token appended, here "p&ss<1>" and "TOKEN".
            if (form.queryItemValue("client_id") != "cid" ||
                form.queryItemValue("client_secret") != "c&secret" ||
                form.queryItemValue("username", QUrl::FullyDecoded) != "ann@example.com" ||
                form.queryItemValue("password", QUrl::FullyDecoded) != "p&ss<1>TOKEN")
                return jsonReply(R"({"error":"invalid_grant","error_description":"authentication failure"})",
                                 400);
            // The exclamation mark is sent as %21 in a form-encoded reply, so the client must read
            // this format as well as JSON and decode the value before it uses the token.
            currentToken = "00Dx!tok" + QByteArray::number(++tokensIssued);
            return FakeResponse{200,
                                "application/x-www-form-urlencoded",
                                "access_token=" + QUrl::toPercentEncoding(currentToken) +
                                    "&instance_url=https%3A%2F%2Fna1.salesforce.com&token_type=Bearer",
                                {}};
        }
        // The scheme word is "OAuth", not "Bearer", although the reply gives the token type as
        // Bearer.
        if (R.header("Authorization") != "OAuth " + currentToken)
            return jsonReply(R"([{"message":"Session expired or invalid","errorCode":"INVALID_SESSION_ID"}])",
                             401);
        const QByteArray sobjects = "/services/data/v38.0/sobjects/";
        if (R.target == sobjects)
            return jsonReply(
                R"({"encoding":"UTF-8","maxBatchSize":200,"sobjects":[{"name":"Account"},{"name":"My Obj__c"}]})");
        // Must come before the record branch below, which would take "describe/" for a record id.
        if (R.target == sobjects + "Account/describe/")
            return jsonReply(R"({"name":"Account","fields":[
                {"name":"Id","type":"id","length":18,"nillable":false,"defaultValue":null,"precision":0,"scale":0},
                {"name":"Name","type":"string","length":255,"nillable":false,"defaultValue":"New","precision":0,"scale":0},
                {"name":"Rating","type":"double","length":0,"nillable":true,"defaultValue":null,"precision":18,"scale":2}]})");
        // The prefix covers new queries, queryAll and the addresses of following pages alike.
        if (R.path().startsWith("/services/data/v38.0/query") && query)
            return query(R);
        if (R.path().startsWith(sobjects + "Account/")) {
            // The 8 is the length of "Account/", so what remains is the record id; for a POST it
            // is empty.
            const QByteArray id = QUrl::fromPercentEncoding(R.path().mid(sobjects.size() + 8)).toUtf8();
            // A new record has no id yet, so POST is answered before the lookup that would report
            // it as not found.
            if (R.method == "POST")
                return R.body.contains("\"Name\"")
                           ? jsonReply(R"({"id":"001B","success":true,"errors":[]})", 201)
                           : jsonReply(
                                 R"([{"message":"Required fields are missing: [Name]","errorCode":"REQUIRED_FIELD_MISSING"}])",
                                 400);
            if (!accounts.count(id))
                return jsonReply(
                    R"([{"errorCode":"NOT_FOUND","message":"The requested resource does not exist"}])", 404);
            if (R.method == "DELETE") {
                accounts.erase(id);
                return FakeResponse{204, "", "", {}};
            }
            // An update is confirmed without changing the stored account.
            if (R.method == "PATCH")
                return FakeResponse{204, "", "", {}};
            // Returns the whole account whatever fields were asked for. It has no Rating, which
            // the fallback test relies on.
            return jsonReply(accounts[id]);
        }
        return jsonReply(R"([{"errorCode":"NOT_FOUND","message":"unknown"}])", 404);
    }
};

class SalesForceAPITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started()) << server.why().toStdString();
        server.routeAllClients();
        // The call goes through the fixture's fake each time, so a test can set its query function
        // after SetUp.
        server.setHandler([this](const FakeRequest &R) { return fake(R); });
        api.Service.Environment = QStringLiteral("https://login.salesforce.com");
        api.Service.Client_id = QStringLiteral("cid");
        api.Service.Client_Secret = QStringLiteral("c&secret");
        api.Username = QStringLiteral("ann@example.com");
        api.Password = QStringLiteral("p&ss<1>");
        api.Service.Security_Token = QStringLiteral("TOKEN");
    }
    void TearDown() override { SetMonotonicClock({}); }

    int countRequests(const QByteArray &PathStart) const
    {
        // Counts by the start of the target, query included, so longer addresses with the same
        // start count too.
        int n = 0;
        for (const FakeRequest &r : server.requests())
            n += r.target.startsWith(PathStart) ? 1 : 0;
        return n;
    }

    FakeHttpsServer server{salesforceHosts};
    FakeSalesforce fake;
    TSalesForceAPI api;
};

TEST_F(SalesForceAPITest, SignsInWithTheSecretsInTheBodyAndListsObjects)
{
    EXPECT_EQ(api.GetListOfTables(), QStringLiteral("Account;My Obj__c"));
    EXPECT_EQ(api.maxBatchSize(), 200);
    // The second listing must reuse the token, which leaves the issue count at 1.
    EXPECT_EQ(api.GetListOfTables(), QStringLiteral("Account;My Obj__c"));
    EXPECT_EQ(fake.tokensIssued, 1);
    // The first request on record is the log-in, since the listing cannot be sent without a token.
    const FakeRequest token = server.requests().front();
    EXPECT_EQ(token.method, "POST");
    EXPECT_EQ(token.target, "/services/oauth2/token");
    EXPECT_EQ(token.header("Accept"), "*/*");
    EXPECT_EQ(token.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(formOf(token.body).queryItemValue("grant_type"), "password");
    EXPECT_EQ(api.Access_token(), QStringLiteral("00Dx!tok1"));
}

TEST_F(SalesForceAPITest, WrongCredentialsAndAnUnknownHostFail)
{
    api.Password = QStringLiteral("wrong");
    try {
        api.Renew();
        FAIL() << "log-in with a wrong password succeeded";
    } catch (const EZelError &error) {
        // The message must carry the HTTP status and the description from the JSON reply, but not
        // the client secret.
        EXPECT_TRUE(error.message().contains(QLatin1String("400"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QLatin1String("authentication failure")));
        EXPECT_FALSE(error.message().contains(QLatin1String("c&secret")));
    }
    // The certificate does not name this host: the connection is refused before anything is sent.
    server.clearRequests();
    api.Service.Environment = QStringLiteral("https://login.example.net");
    EXPECT_THROW(api.Renew(), EZelError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SalesForceAPITest, RenewsTheTokenOnlyAfterThirtyMinutes)
{
    // In milliseconds. The second listing comes 29 minutes after the log-in and keeps the token;
    // the third comes at 31 minutes and gets a new one. Use does not extend the life of a token:
    // counted from the second listing, just 2 minutes would have passed.
    qint64 now = 1000000;
    SetMonotonicClock([&now] { return now; });
    api.GetListOfTables();
    now += 29 * 60000;
    api.GetListOfTables();
    EXPECT_EQ(fake.tokensIssued, 1);
    now += 2 * 60000;
    api.GetListOfTables();
    EXPECT_EQ(fake.tokensIssued, 2);
    EXPECT_EQ(api.Access_token(), QStringLiteral("00Dx!tok2"));
}

TEST_F(SalesForceAPITest, DescribesAnObjectOncePerName)
{
    const TZELFieldDefs fields = api.GetFieldsForTable(QStringLiteral("Account"));
    // Repeats the call to show that the first description is kept: the service sees one request.
    api.GetFieldsForTable(QStringLiteral("Account"));
    EXPECT_EQ(countRequests("/services/data/v38.0/sobjects/Account/describe/"), 1);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].DataType, QStringLiteral("ID"));
    EXPECT_TRUE(fields[0].PK);
    // A field is mandatory when the service says it is not nillable. A default of null becomes an
    // empty string, and field numbers start at 1.
    EXPECT_TRUE(fields[0].Mandatory);
    EXPECT_EQ(fields[0].DBDefault, QString());
    EXPECT_EQ(fields[1].FieldNo, 2);
    EXPECT_EQ(fields[1].Length, 255);
    EXPECT_EQ(fields[1].DBDefault, QStringLiteral("New"));
    EXPECT_FALSE(fields[2].Mandatory);
    EXPECT_EQ(fields[2].Precision, 18);
    EXPECT_EQ(fields[2].Scale, 2);
    // Another spelling is another object: it is asked for (and unknown here).
    EXPECT_THROW(api.GetFieldsForTable(QStringLiteral("account")), EZelError);
}

TEST_F(SalesForceAPITest, RecordOperations)
{
    // One operation with its expected result. The message is the start of the expected error text,
    // and an empty one means that the client must leave the message empty; method and target
    // describe the last request sent.
    struct Case
    {
        const char *name;
        std::function<bool(QString &)> run;
        bool ok;
        const char *message;
        QByteArray method, target;
    };
    const QString table = QStringLiteral("Account");
    // The order matters: "delete" removes 001A, and "delete missing" then needs it gone. The ids
    // and names also pin the encoding: in a record id a space becomes %20 while a slash stays, and
    // in an object name "?" and "=" are encoded, so they cannot start a query.
    const std::vector<Case> cases{
        {"add", [&](QString &M) { return api.AddRecord(table, R"({"Name":"B"})", M); }, true, "", "POST",
         "/services/data/v38.0/sobjects/Account/"},
        {"add refused", [&](QString &M) { return api.AddRecord(table, "{}", M); }, false,
         "Error encountered during POST: ", "POST", "/services/data/v38.0/sobjects/Account/"},
        {"get", [&](QString &M) { return api.GetRecord(table, QStringLiteral("001A"), M); }, true, "", "GET",
         "/services/data/v38.0/sobjects/Account/001A"},
        {"get missing", [&](QString &M) { return api.GetRecord(table, QStringLiteral("a b/c"), M); }, false,
         "Error encountered during Get Record: ", "GET", "/services/data/v38.0/sobjects/Account/a%20b/c"},
        {"update",
         [&](QString &M) { return api.UpdateRecord(table, QStringLiteral("001A"), R"({"Name":"C"})", M); },
         true, "", "PATCH", "/services/data/v38.0/sobjects/Account/001A"},
        {"delete", [&](QString &M) { return api.DeleteRecord(table, QStringLiteral("001A"), M); }, true, "",
         "DELETE", "/services/data/v38.0/sobjects/Account/001A"},
        {"delete missing", [&](QString &M) { return api.DeleteRecord(table, QStringLiteral("001A"), M); },
         false, "Error encountered during Delete: ", "DELETE", "/services/data/v38.0/sobjects/Account/001A"},
        {"object name encoded",
         [&](QString &M) { return api.GetRecord(QStringLiteral("Acc?x=1"), QStringLiteral("1"), M); }, false,
         "Error encountered during Get Record: ", "GET", "/services/data/v38.0/sobjects/Acc%3Fx%3D1/1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last request must belong to this case. The first case also logs in, so the check
        // takes the last request rather than the first.
        server.clearRequests();
        QString message;
        EXPECT_EQ(c.run(message), c.ok);
        if (*c.message)
            EXPECT_TRUE(message.startsWith(QLatin1String(c.message))) << message.toStdString();
        else
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        ASSERT_FALSE(server.requests().empty());
        const FakeRequest last = server.requests().back();
        EXPECT_EQ(last.method, c.method);
        EXPECT_EQ(last.target, c.target);
        EXPECT_EQ(last.header("Content-Type"), "application/json");
    }
    QString message;
    // Without an id the target would be the object itself, so the client refuses with a text of
    // its own.
    EXPECT_FALSE(api.DeleteRecord(table, QString(), message));
    EXPECT_EQ(message, QStringLiteral("Error encountered during Delete: no record id"));
}

TEST_F(SalesForceAPITest, QueriesFollowTheirPagesAndConvertRecords)
{
    // Three pages with one record each: the query, then 01g-2000, then 01g-3000, which falls to
    // the last reply and says done.
    fake.query = [](const FakeRequest &R) {
        if (R.path() == "/services/data/v38.0/query/")
            return jsonReply(
                R"({"totalSize":3,"done":false,"nextRecordsUrl":"/services/data/v38.0/query/01g-2000","records":[
              {"attributes":{"type":"Account","url":"/x"},"Name":"Ann \"A\" \\ B","Owner":{"attributes":{"type":"User"},"Name":"Ann"},
               "BillingAddress":{"city":"Oslo","street":null},"Note":"null","Empty":null}]})");
        if (R.path() == "/services/data/v38.0/query/01g-2000")
            return jsonReply(
                R"({"totalSize":3,"done":false,"nextRecordsUrl":"/services/data/v38.0/query/01g-3000","records":[
              {"attributes":{"type":"Account"},"Name":"B","Owner":null,"Amount":12.5}]})");
        return jsonReply(
            R"({"totalSize":3,"done":true,"records":[{"attributes":{"type":"Account"},"Name":"C"}]})");
    };
    std::vector<TTrValues> rows;
    api.onSetData = [&rows](const TTrValues &Row, bool &) { rows.push_back(Row); };
    api.GetRecords(QStringLiteral("SELECT Name, Owner.Name FROM Account WHERE Name = 'Zoë'"));
    EXPECT_EQ(decodedQuery(server.requests().back()),
              QStringLiteral("SELECT Name, Owner.Name FROM Account WHERE Name = 'Zoë'"));
    // GetRecords reads one page and stops there. Records already gives the total of 3 announced by
    // the service, not the number delivered.
    EXPECT_FALSE(api.Done());
    EXPECT_EQ(api.Records(), 3);
    while (!api.Done())
        api.GetMoreData();
    // The record number runs on across pages: 1, 2, 3.
    EXPECT_EQ(api.CurRecNo(), 3);
    EXPECT_TRUE(api.NextUrl().isEmpty());
    ASSERT_EQ(rows.size(), 3u);

    const TTrValues &first = rows[0];
    ASSERT_EQ(first.size(), 5u);
    // The "attributes" member gives no value of its own, so six members make five values. Plain
    // fields are named after the record type, in upper case. Owner has attributes and is opened
    // into its fields, while BillingAddress has none and stays one value of JSON text. The string
    // "null" is a value; a JSON null is not.
    const std::vector<std::tuple<QString, QString, bool>> expected{
        {"[ACCOUNT.NAME]", "Ann \"A\" \\ B", false},
        {"[OWNER.NAME]", "Ann", false},
        {"[BILLINGADDRESS]", R"({"city":"Oslo","street":null})", false},
        {"[ACCOUNT.NOTE]", "null", false},
        {"[ACCOUNT.EMPTY]", "", true},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(first[i].FieldID, qint32(i + 1));
        EXPECT_EQ(first[i].FieldName, std::get<0>(expected[i]));
        EXPECT_EQ(first[i].StrValue, std::get<1>(expected[i]));
        EXPECT_EQ(first[i].ValueIsNull, std::get<2>(expected[i]));
    }
    // A null Owner has no fields to open, so it appears as a plain null field of the account,
    // under another name than in the first row.
    EXPECT_EQ(rows[1][1].FieldName, QStringLiteral("[ACCOUNT.OWNER]"));
    EXPECT_TRUE(rows[1][1].ValueIsNull);
    EXPECT_EQ(rows[1][2].StrValue, QStringLiteral("12.5"));

    api.UseQueryAll = true;
    api.GetRecords(QStringLiteral("SELECT Name FROM Account"));
    EXPECT_EQ(server.requests().back().path(), "/services/data/v38.0/queryAll/");
}

TEST_F(SalesForceAPITest, AStopRequestEndsThePage)
{
    fake.query = [](const FakeRequest &) {
        return jsonReply(
            R"({"totalSize":9,"done":false,"nextRecordsUrl":"/services/data/v38.0/query/next","records":[
          {"attributes":{"type":"A"},"N":1},{"attributes":{"type":"A"},"N":2},{"attributes":{"type":"A"},"N":3}]})");
    };
    int seen = 0;
    // Asks to stop at the second of three rows. That row still counts, and Done is true even
    // though the reply names a next page.
    api.onSetData = [&seen](const TTrValues &, bool &Stop) { Stop = ++seen == 2; };
    api.GetRecords(QStringLiteral("SELECT N FROM A"));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(api.CurRecNo(), 2);
    EXPECT_TRUE(api.Done());
}

TEST_F(SalesForceAPITest, ARefusedTableQueryFallsBackToTheIds)
{
    // Refuses the query that lists all fields and answers any other with the id alone. The client
    // must then read each record by its id.
    fake.query = [](const FakeRequest &R) {
        if (decodedQuery(R).startsWith(QLatin1String("SELECT Id, Name, Rating")))
            return jsonReply(R"([{"message":"too complicated","errorCode":"QUERY_TOO_COMPLICATED"}])", 400);
        return jsonReply(
            R"({"totalSize":1,"done":true,"records":[{"attributes":{"type":"Account"},"Id":"001A"}]})");
    };
    std::vector<TTrValues> rows;
    api.onSetData = [&rows](const TTrValues &Row, bool &) { rows.push_back(Row); };
    api.GetTableRecords(QStringLiteral("Account"));
    ASSERT_EQ(rows.size(), 1u);
    // Three fields: the first request asks for fields 0 and 1, the second for field 2.
    std::vector<QString> fieldLists;
    for (const FakeRequest &r : server.requests())
        if (r.path() == "/services/data/v38.0/sobjects/Account/001A")
            fieldLists.push_back(decodedQuery(r));
    EXPECT_EQ(fieldLists, (std::vector<QString>{QStringLiteral("Id,Name"), QStringLiteral("Rating")}));
    // The partial replies are merged into one row in the order of the description. Names are the
    // plain field names here, not the bracketed form of query rows, and Rating is null because no
    // reply contains it.
    ASSERT_EQ(rows[0].size(), 3u);
    EXPECT_EQ(rows[0][0].FieldName, QStringLiteral("Id"));
    EXPECT_EQ(rows[0][0].StrValue, QStringLiteral("001A"));
    EXPECT_EQ(rows[0][1].StrValue, QStringLiteral("Acme"));
    EXPECT_TRUE(rows[0][2].ValueIsNull);

    // A table name with a condition attached must not get into a query.
    EXPECT_THROW(api.GetTableRecords(QStringLiteral("Account where 1=1")), EZelError);
}

TEST_F(SalesForceAPITest, AFailureAfterRowsWereDeliveredDoesNotReadThemAgain)
{
    fake.query = [](const FakeRequest &) {
        return jsonReply(
            R"({"totalSize":2,"done":true,"records":[{"attributes":{"type":"A"},"Id":"1"},{"attributes":{"type":"A"},"Id":"2"}]})");
    };
    int delivered = 0;
    // The receiver fails at the second row. The error must reach the caller without starting the
    // fallback to ids, which would deliver rows again and raise the count above 2.
    api.onSetData = [&delivered](const TTrValues &, bool &) {
        if (++delivered == 2)
            throw EZelError(QStringLiteral("target full"));
    };
    EXPECT_THROW(api.GetTableRecords(QStringLiteral("Account")), EZelError);
    EXPECT_EQ(delivered, 2);
}

TEST_F(SalesForceAPITest, SoapLogInAndBulkJob)
{
    // Replaces the handler of the fixture, so the token and account rules of the fake do not apply
    // here.
    server.setHandler([](const FakeRequest &R) {
        if (R.path() == "/services/Soap/u/31.0")
            return xmlReply("<?xml version=\"1.0\"?><soapenv:Envelope><soapenv:Body><loginResponse><result>"
                            "<serverUrl>https://na1.salesforce.com/services/Soap/u/31.0/00D</serverUrl>"
                            "<sessionId>00D!SESSION</sessionId></result></loginResponse></soapenv:Body></"
                            "soapenv:Envelope>");
        // The bulk requests are identified by the session id from the SOAP reply, sent in a header
        // of its own.
        if (R.header("X-SFDC-Session") != "00D!SESSION")
            return xmlReply("<error/>", 400);
        if (R.path() == "/services/async/38.0/job")
            return xmlReply("<jobInfo><id>750J</id></jobInfo>", 201);
        if (R.path() == "/services/async/38.0/job/750J/batch")
            return xmlReply("<batchInfo><id>751B</id></batchInfo>", 201);
        // Closing the job matches none of the paths above and ends here, which makes CloseJob
        // fail.
        return xmlReply("<error>closed</error>", 500);
    });
    QString message;
    ASSERT_TRUE(api.SoapLogin(message)) << message.toStdString();
    EXPECT_EQ(api.SessionId(), QStringLiteral("00D!SESSION"));
    // Of the server address just the first part of the host name is kept: na1.
    EXPECT_EQ(api.ServerUrl(), QStringLiteral("na1"));
    const FakeRequest login = server.requests().back();
    EXPECT_EQ(login.header("SOAPAction"), "login");
    // The password goes into XML, so "p&ss<1>" must be escaped; the security token follows it
    // directly.
    EXPECT_TRUE(login.body.contains("<n1:password>p&amp;ss&lt;1&gt;TOKEN</n1:password>"))
        << login.body.constData();

    ASSERT_TRUE(api.CreateJob(QStringLiteral("Account"), QStringLiteral("insert"), message));
    EXPECT_EQ(api.JobID(), QStringLiteral("750J"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(api.AddBatch("Name\r\nA\r\n", message));
    // Each batch adds an entry, even when the service returns the same id again, and an empty
    // status with it.
    EXPECT_EQ(api.Batches(), (QStringList{"751B", "751B", "751B"}));
    EXPECT_EQ(api.BatchesStatuses(), (QStringList{"", "", ""}));
    EXPECT_FALSE(api.CloseJob(message));
    EXPECT_TRUE(message.startsWith(QLatin1String("Error encountered during CloseBatch: ")))
        << message.toStdString();
    // A new job starts with an empty batch list, even after the job before it failed to close.
    ASSERT_TRUE(api.CreateJob(QStringLiteral("Account"), QStringLiteral("insert"), message));
    EXPECT_TRUE(api.Batches().isEmpty());
}

} // namespace
