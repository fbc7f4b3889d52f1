/*
 * Drives TBrightPearlAPI against a local HTTPS server that plays the service: it issues tokens,
 * rejects requests without the newest one and hands the rest to a reply function chosen by the
 * test. GetData authorises when needed and fetches the first page, and GetMoreData fetches further
 * ones until Done. The tests then inspect both sides, the Fields and Data the client built and the
 * exact request targets the server recorded.
 */
#include "connectors/BrightPearlAPI.h"
#include "connectors/TokenClock.h"
#include "foundation/ZelException.h"

#include "support/FakeHttpsServer.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// A search page of the BrightPearl search resources: 'count' results starting at 'first'.
QByteArray searchPage(int Available, int First, int Count)
{
    QByteArray results;
    // A result is a row of number, text and null, so for 501 it is [501,"N501",null].
    for (int i = 0; i < Count; ++i)
        results += (i ? "," : "") + QByteArray("[") + QByteArray::number(First + i) + ",\"N" +
                   QByteArray::number(First + i) + "\",null]";
    // An empty page reports 0 for its first and last result. Otherwise the last is First + Count -
    // 1, so 234 results from 1001 end at 1234.
    return R"({"response":{"results":[)" + results + R"(],"metaData":{"resultsAvailable":)" +
           QByteArray::number(Available) + R"(,"resultsReturned":)" + QByteArray::number(Count) +
           R"(,"firstResult":)" + QByteArray::number(Count ? First : 0) + R"(,"lastResult":)" +
           QByteArray::number(Count ? First + Count - 1 : 0) +
           R"(,"columns":[{"name":"orderId","reportDataType":"IDSEQUENCE","required":false},
              {"name":"name","reportDataType":"STRING","required":true},{"name":"note","reportDataType":"STRING"}]}}})";
}

class BrightPearlAPITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test with the server's reason; without a server each request would fail for a
        // cause unrelated to the client.
        ASSERT_TRUE(server.started()) << server.why().toStdString();
        server.routeAllClients();
        server.setHandler([this](const FakeRequest &R) { return handle(R); });
        api.accountId = QStringLiteral("acme");
        api.Email = QStringLiteral("ann@example.com");
        // The quotation mark makes the credentials valid JSON only if the client escapes it.
        api.Password = QStringLiteral("pa\"ss");
        api.DataCentre = QStringLiteral("eu1");
        api.Service = QStringLiteral("contact");
    }
    void TearDown() override { SetMonotonicClock({}); }

    // Answers authorisation first, then insists on the token, and only then asks the test's page
    // function, so tests that set one need not deal with logging in.
    FakeResponse handle(const FakeRequest &R)
    {
        if (R.path() == "/acme/authorise") {
            // The body is compared byte for byte, so member order, spacing and escaping all count.
            const QByteArray expected =
                R"({"apiAccountCredentials":{"emailAddress":"ann@example.com","password":"pa\"ss"}})";
            if (R.body != expected)
                return jsonReply(R"({"errors":[{"code":"CMNC-001","message":"Unauthorised"}]})", 401);
            // Each login gets a new number, which makes the previous token invalid at once and
            // lets a test count the logins.
            return jsonReply(R"({"response":"tok-)" + QByteArray::number(++tokens) + "\"}");
        }
        if (R.header("brightpearl-auth") != "tok-" + QByteArray::number(tokens))
            return jsonReply(R"({"errors":[{"code":"CMNC-002","message":"Not authorised"}]})", 401);
        if (page)
            return page(R);
        return jsonReply(searchPage(0, 0, 0));
    }

    // Filtering by the start of the target leaves out the login requests and other resources, in
    // the order of arrival.
    std::vector<QByteArray> targets(const QByteArray &Start) const
    {
        std::vector<QByteArray> list;
        for (const FakeRequest &r : server.requests())
            if (r.target.startsWith(Start))
                list.push_back(r.target);
        return list;
    }

    // The certificate names this one host, so a client set to another data centre cannot complete
    // a connection.
    FakeHttpsServer server{{QStringLiteral("ws-eu1.brightpearl.com")}};
    TBrightPearlAPI api;
    int tokens = 0;
    // When left empty, searches are answered with a page of no results.
    std::function<FakeResponse(const FakeRequest &)> page;
};

TEST_F(BrightPearlAPITest, AuthorisesWithJsonCredentialsAndRenewsAfterThirtyMinutes)
{
    qint64 now = 0;
    // The client's clock is replaced so that half an hour passes without waiting. The function
    // refers to a local variable of this test, which is why TearDown takes it out again.
    SetMonotonicClock([&now] { return now; });
    api.GetData();
    EXPECT_EQ(api.AuthToken(), QStringLiteral("tok-1"));
    EXPECT_EQ(server.requests().front().header("Content-Type"), "application/json");
    // 31 minutes in milliseconds, just past the life of the token.
    now += 31 * 60000;
    api.GetData();
    // The second call logged in exactly once more.
    EXPECT_EQ(tokens, 2);
}

TEST_F(BrightPearlAPITest, RefusesWrongCredentialsAndAForeignDataCentre)
{
    api.Password = QStringLiteral("wrong");
    try {
        api.GetData();
        FAIL() << "authorised with a wrong password";
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("401"))) << error.message().toStdString();
    }
    // Forgets the refused login, so that the checks below see only requests made from here on.
    server.clearRequests();
    // The data centre becomes part of the host name. A slash, an @ or an empty value would change
    // which host the address means, so the client must refuse them before sending anything.
    for (const char *centre : {"eu1.example.net/x", "EU1@x", ""}) {
        api.DataCentre = QString::fromLatin1(centre);
        EXPECT_THROW(api.GetData(), EZelError) << centre;
    }
    EXPECT_TRUE(server.requests().empty());
    // A data centre the certificate does not name.
    api.DataCentre = QStringLiteral("us2");
    EXPECT_THROW(api.GetData(), EZelError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BrightPearlAPITest, ReadsEveryPageOnce)
{
    page = [](const FakeRequest &R) {
        // The target holds only path and query, so a made-up host is put in front for QUrl to
        // parse. From firstResult=501&name=... the two cuts leave 501.
        const int first = QUrl(QString::fromUtf8("https://x" + R.target))
                              .query()
                              .section("firstResult=", 1)
                              .section('&', 0, 0)
                              .toInt();
        // The page sizes come out as 500 for first result 1, 500 for 501 and 234 for 1001,
        // together 1234.
        return jsonReply(searchPage(1234, first, qMin(500, 1234 - first + 1)));
    };
    api.Service = QStringLiteral("brand");
    // The ampersands must stay as they separate parameters, or belong to the text, while the
    // slashes must arrive as %2F.
    api.SearchString = QStringLiteral("name=A&B/x&updatedOn=2020-01-01/");
    api.GetData();
    int rows = int(api.Data.size());
    while (!api.Done()) {
        api.GetMoreData();
        // Data holds only the latest page, so the sizes are added up.
        rows += int(api.Data.size());
    }
    EXPECT_EQ(rows, 1234);
    const std::vector<QByteArray> pages = targets("/2.0.0/acme/product-service/brand-search?");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], "/2.0.0/acme/product-service/"
                        "brand-search?pageSize=500&firstResult=1&name=A&B%2Fx&updatedOn=2020-01-01%2F");
    // The trailing ampersand keeps a longer number such as 5010 from matching.
    EXPECT_TRUE(pages[1].contains("firstResult=501&"));
    EXPECT_TRUE(pages[2].contains("firstResult=1001&"));

    ASSERT_EQ(api.Fields.size(), 3u);
    EXPECT_EQ(api.Fields[0].FieldName, QStringLiteral("[ORDERID]"));
    EXPECT_EQ(api.Fields[0].DataType, QStringLiteral("IDSEQUENCE"));
    EXPECT_TRUE(api.Fields[1].Mandatory);
    // After the loop Data is the last page, so its last row is result 1234. FieldID counts from 1,
    // hence 2 at index 1.
    EXPECT_EQ(api.Data.back()[1].StrValue, QStringLiteral("N1234"));
    EXPECT_EQ(api.Data.back()[1].FieldID, 2);
    EXPECT_TRUE(api.Data.back()[2].ValueIsNull);
}

TEST_F(BrightPearlAPITest, AnEmptyPageEndsTheSearch)
{
    // The service claims 900 results but has nothing after the first 500. A client that relied on
    // the total alone would go on asking.
    page = [](const FakeRequest &R) {
        return jsonReply(R.target.contains("firstResult=1&") || R.target.endsWith("firstResult=1")
                             ? searchPage(900, 1, 500)
                             : searchPage(900, 0, 0));
    };
    api.GetData();
    EXPECT_FALSE(api.Done());
    api.GetMoreData();
    EXPECT_TRUE(api.Done());
    EXPECT_TRUE(api.Data.empty());
    // One request for each page and none after the empty one.
    EXPECT_EQ(targets("/2.0.0/acme/contact-service/contact-search").size(), 2u);
}

TEST_F(BrightPearlAPITest, OrdersAreFetchedByTheirIdsAndFlattened)
{
    // Orders take two steps: the search gives only ids, and a second request returns the orders
    // themselves as nested objects.
    page = [](const FakeRequest &R) {
        if (R.path() == "/2.0.0/acme/order-service/order-search")
            return jsonReply(
                R"({"response":{"results":[[3],[7]],"metaData":{"resultsAvailable":2,"resultsReturned":2,
                "firstResult":1,"lastResult":2,"columns":[{"name":"orderId","reportDataType":"IDSEQUENCE"}]}}})");
        return jsonReply(R"({"response":[
            {"id":3,"reference":"R3","orderStatus":{"orderStatusId":4,"name":"Paid"},"invoices":[{"invoiceReference":"I1"}],
             "parties":{"billing":{"email":"b@example.com"}},"assignment":{"current":{"teamId":9}},
             "orderRows":{"11":{"productName":"Pen","quantity":{"magnitude":"2.0000"},"rowValue":{"rowNet":{"value":"1.50"}}},
                          "12":{"productName":"Ink","composition":{"bundleChild":false}}}},
            {"id":7,"delivery":{"deliveryDate":"2020-01-02"},"orderRows":{}}]})");
    };
    api.Service = QStringLiteral("order");
    api.GetData();
    // The slash after order keeps the order-search requests out of the list.
    const std::vector<QByteArray> details = targets("/2.0.0/acme/order-service/order/");
    ASSERT_EQ(details.size(), 1u);
    // Both ids travel in a single request, joined by a comma.
    EXPECT_EQ(details[0], "/2.0.0/acme/order-service/order/3,7");
    EXPECT_TRUE(
        targets("/2.0.0/acme/order-service/order-search?pageSize=500&firstResult=1&sort=orderId%7CASC")
            .size() == 1u);
    // The columns are a fixed set, present even where an order lacks the member, so positions can
    // be checked by index.
    ASSERT_EQ(api.Fields.size(), 77u);
    EXPECT_EQ(api.Fields[25].FieldName, QStringLiteral("[SUPPLIERCONTACTID]"));
    EXPECT_EQ(api.Fields[60].FieldName, QStringLiteral("[BILLINGEMAIL]"));
    ASSERT_EQ(api.Data.size(), 2u); // the second order has no rows
    // Order 3 has two order rows and becomes two records, Pen and Ink, each with the order's own
    // values beside those of the row.
    const TTrValues &pen = api.Data[0];
    ASSERT_EQ(pen.size(), 77u);
    EXPECT_EQ(pen[0].StrValue, QStringLiteral("3"));
    EXPECT_EQ(pen[5].StrValue, QStringLiteral("Paid"));
    EXPECT_EQ(pen[12].StrValue, QString()); // no delivery member
    // An array inside an order is not split up but kept as compact JSON text.
    EXPECT_EQ(pen[14].StrValue, QStringLiteral(R"([{"invoiceReference":"I1"}])"));
    EXPECT_EQ(pen[24].StrValue, QStringLiteral("9"));
    EXPECT_EQ(pen[60].StrValue, QStringLiteral("b@example.com"));
    EXPECT_EQ(pen[63].StrValue, QStringLiteral("Pen"));
    // Numbers sent as text keep their form, trailing zeros included.
    EXPECT_EQ(pen[65].StrValue, QStringLiteral("2.0000"));
    EXPECT_EQ(pen[70].StrValue, QStringLiteral("1.50"));
    EXPECT_EQ(pen[76].FieldID, 77);
    // The second record is Ink; a JSON false becomes the word and not an empty value.
    EXPECT_EQ(api.Data[1][75].StrValue, QStringLiteral("false"));
    EXPECT_TRUE(api.Done());
}

} // namespace
