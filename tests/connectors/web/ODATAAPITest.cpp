/*
 * Tests the OData client against a fake HTTPS service that demands Basic authentication, serves a
 * fixed metadata document and leaves record pages to a function each test may supply. The client
 * finds entity sets and field types in the metadata, then delivers rows through a callback while
 * it follows next-page links. The last test checks the opposite case, where the client must stop
 * rather than send its logon to another server or over plain http.
 */
#include "connectors/ODATAAPI.h"
#include "foundation/ZelException.h"

#include "support/FakeHttpsServer.h"

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Two schemas; the entity type of "Orders" lives in the dotted namespace Sales.Model.
const QByteArray metadata = R"(<?xml version="1.0" encoding="utf-8"?>
<edmx:Edmx Version="4.0" xmlns:edmx="http://docs.oasis-open.org/odata/ns/edmx">
 <edmx:DataServices>
  <Schema Namespace="Other" xmlns="http://docs.oasis-open.org/odata/ns/edm">
   <EntityType Name="Order"><Property Name="Wrong" Type="Edm.String"/></EntityType>
  </Schema>
  <Schema Namespace="Sales.Model" xmlns="http://docs.oasis-open.org/odata/ns/edm">
   <EntityType Name="Order"><Key><PropertyRef Name="Id"/></Key>
    <Property Name="Id" Type="Edm.Int32"/><Property Name="Name" Type="Edm.String"/><Property Name="Note" Type="Edm.String"/>
   </EntityType>
   <EntityType Name="Empty"/>
   <EntityContainer Name="C">
    <EntitySet Name="Orders" EntityType="Sales.Model.Order"/>
    <EntitySet Name="Nothing" EntityType="Sales.Model.Empty"/>
   </EntityContainer>
  </Schema>
 </edmx:DataServices>
</edmx:Edmx>)";

class ODATAAPITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started()) << server.why().toStdString();
        server.routeAllClients();
        // The handler looks at the page function on each request, so a test can set it after
        // SetUp. The logon is checked first, then metadata is answered, so a page function never
        // sees metadata requests.
        server.setHandler([this](const FakeRequest &R) {
            if (R.header("Authorization") != "Basic " + QByteArray("ann:s3cret").toBase64())
                return FakeResponse{
                    401, "text/plain", "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"odata\""}}};
            if (R.path() == "/svc/$metadata")
                return xmlReply(metadata);
            if (pages)
                return pages(R);
            return jsonReply(R"({"value":[]})");
        });
        api.Url = QStringLiteral("https://odata.example.com/svc");
        api.Username = QStringLiteral("ann");
        api.Password = QStringLiteral("s3cret");
        api.BasicAuthentication = true;
    }

    FakeHttpsServer server{{QStringLiteral("odata.example.com")}};
    TODATAAPI api;
    std::function<FakeResponse(const FakeRequest &)> pages;
};

TEST_F(ODATAAPITest, ListsEntitySetsAndTheirProperties)
{
    EXPECT_EQ(api.GetListOfTables(), QStringLiteral("Orders;Nothing"));
    // The type Sales.Model.Order must be split at its last dot into the namespace Sales.Model and
    // the name Order. Taking the first type called Order would give the property "Wrong" from the
    // other schema.
    const TZELFieldDefs fields = api.GetFieldsForTable(QStringLiteral("Orders"));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].FieldName, QStringLiteral("Id"));
    EXPECT_EQ(fields[2].FieldName, QStringLiteral("Note"));
    // Field numbers start at 1, so index 2 has number 3. The type Edm.String is reported as
    // STRING.
    EXPECT_EQ(fields[2].FieldNo, 3);
    EXPECT_EQ(fields[2].DataType, QStringLiteral("STRING"));
    // Names must match an entity set exactly: "Order" is a type, "orders" differs in case, and the
    // third is a piece of XPath that must be taken as plain text. "Nothing" does exist, but its
    // type has no properties, which is an error as well.
    for (const char *bad : {"Order", "orders", "Orders'] | //*[local-name()='Property", "Nothing"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(api.GetFieldsForTable(QString::fromLatin1(bad)), EZelError);
    }
}

TEST_F(ODATAAPITest, ReadsEveryPageIntoRows)
{
    // The next link is relative and resolves against the service address to
    // /svc/Orders?$skiptoken=2. It must be used as given: with $format=json added again, the
    // target would match neither branch and get 404.
    pages = [](const FakeRequest &R) {
        if (R.target == "/svc/Orders?$format=json")
            return jsonReply(R"({"@odata.nextLink":"Orders?$skiptoken=2","value":[
                {"Id":1,"Name":"Pen","Note":null},{"Id":2,"name":"lower case","Extra":"x"}]})");
        if (R.target == "/svc/Orders?$skiptoken=2")
            return jsonReply(R"({"value":[{"Id":3,"Name":"Ink","Note":{"a":1}}]})");
        return jsonReply("{}", 404);
    };
    std::vector<TTrValues> rows;
    api.onSetData = [&rows](const TTrValues &Row, bool &) { rows.push_back(Row); };
    api.GetTableRecords(QStringLiteral("Orders"));
    // The last request is the one for the second page, so followed links carry the same Accept
    // header.
    EXPECT_EQ(server.requests().back().header("Accept"), "application/json;odata=nometadata");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(api.CurRecNo(), 3);
    EXPECT_EQ(api.Records(), 3);
    EXPECT_TRUE(api.LastPageRead());
    EXPECT_EQ(rows[0][0].StrValue, QStringLiteral("1"));
    EXPECT_EQ(rows[0][0].FieldID, 1);
    EXPECT_EQ(rows[0][1].StrValue, QStringLiteral("Pen"));
    // A JSON null and a missing property both give a null value, while the unknown "Extra" is
    // dropped. Each row keeps the field positions of the metadata.
    EXPECT_TRUE(rows[0][2].ValueIsNull);
    EXPECT_TRUE(rows[1][1].ValueIsNull); // "name" is not "Name"
    EXPECT_TRUE(rows[1][2].ValueIsNull);
    // A nested object is delivered as compact JSON text.
    EXPECT_EQ(rows[2][2].StrValue, QStringLiteral(R"({"a":1})"));

    int seen = 0;
    // Stops at the first row. The record number starts again and ends at 1, while Records is 2,
    // the size of the first page, because the second page is not read.
    api.onSetData = [&seen](const TTrValues &, bool &Abort) { Abort = ++seen == 1; };
    api.GetTableRecords(QStringLiteral("Orders"));
    EXPECT_EQ(api.CurRecNo(), 1);
    EXPECT_TRUE(api.Done());
    EXPECT_EQ(api.Records(), 2);
}

TEST_F(ODATAAPITest, RefusesWhatWouldExposeTheLogon)
{
    // A next page on another server would receive the logon.
    pages = [](const FakeRequest &) {
        // The scheme is still https; what differs is the host, and that is enough for the client
        // to throw.
        return jsonReply(
            R"({"@odata.nextLink":"https://elsewhere.example.com/svc/Orders?p=2","value":[{"Id":1}]})");
    };
    EXPECT_THROW(api.GetTableRecords(QStringLiteral("Orders")), EZelError);

    server.clearRequests();
    // The check has to come before any traffic, which the empty request list below confirms.
    api.Url = QStringLiteral("http://odata.example.com/svc/");
    try {
        api.GetListOfTables();
        FAIL() << "a password was sent over plain http";
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("plain http"))) << error.message().toStdString();
    }
    EXPECT_TRUE(server.requests().empty());

    api.Url = QStringLiteral("https://odata.example.com/svc/");
    api.Password = QStringLiteral("wrong");
    try {
        api.GetListOfTables();
        FAIL() << "a wrong password was accepted";
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("401"))) << error.message().toStdString();
        // The message names the status but must not repeat the password.
        EXPECT_FALSE(error.message().contains(QLatin1String("wrong")));
    }
}

} // namespace
