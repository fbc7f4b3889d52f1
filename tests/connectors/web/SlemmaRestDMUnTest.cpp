/*
 * Checks the Slemma connector from its public calls down to the bytes it sends, with a fake HTTPS
 * server in the place of slemma.com. SetUp routes the clients there, sets the application
 * credentials and gives the connector a permanent token; the handler then serves a service call
 * only if its appid and sig headers fit. The tests read the connector's Fields and Data, or the
 * last request the server recorded. SlemmaDM() hands the connector out by reference, and SetUp
 * renews only its token and App_ID.
 */
#include "connectors/SlemmaRestDMUn.h"
#include "foundation/ZelException.h"

#include "WebSignIn.h"
#include "support/FakeHttpsServer.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// The rows are uneven: the first has one value more than there are fields, the second a null, and
// the third gives its number as a string.
const QByteArray schema = R"({"UserData":{"Fields":[{"InputName":"Id","TypeName":"double precision"},
    {"InputName":"Name","TypeName":"text"}],"Rows":[[1,"Ann",true],[2,null],["3","Bo"]]}})";

class SlemmaRestDMUnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(server.started()) << server.why().toStdString();
        server.routeAllClients();
        SetSlemmaAppCredentials(QStringLiteral("12345"),
                                QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        // The sign-in path is answered before the signature check, since a caller there has no
        // permanent token to sign with yet.
        server.setHandler([this](const FakeRequest &R) {
            if (R.path() == "/OAuth")
                return jsonReply(R.body.contains("\"code\": \"c-9\"") ? R"({"Token":"perm-1"})" : "{}");
            // The signature is the hex SHA-1 of the application secret directly followed by the
            // permanent token.
            const QByteArray expected = QCryptographicHash::hash("0f8fad5b-d9cb-469f-a165-70867728950eperm-1",
                                                                 QCryptographicHash::Sha1)
                                            .toHex();
            if (R.header("appid") != "12345" || R.header("sig") != expected)
                return jsonReply(R"({"error":"bad signature"})", 403);
            // Entries come in two forms, Id with Title and Key with Name; both must end up as
            // name=key.
            if (R.query() == "s=ObjectService&m=getObjects")
                return jsonReply(R"([{"Id":7,"Title":"Sales","More":1},{"Key":8,"Name":"Stock"}])");
            if (R.query() == "s=SourceService&m=openSchema")
                return jsonReply(R.body == "[42]" ? schema : R"({"Other":1})");
            return jsonReply("");
        });
        slemma.Permanent_Token = QStringLiteral("perm-1");
        // Differs from the configured 12345, so a test can see that a request puts the configured
        // one in its place.
        slemma.App_ID = QStringLiteral("caller-id");
    }

    FakeHttpsServer server{{QStringLiteral("slemma.com")}};
    TSlemmaRestDM &slemma = SlemmaDM();
};

TEST_F(SlemmaRestDMUnTest, SignsRequestsAndListsObjects)
{
    EXPECT_EQ(slemma.GetListOfObjects(), (StringArray{"Sales=7", "Stock=8"}));
    const FakeRequest request = server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.header("Accept-Encoding").isEmpty());
    EXPECT_EQ(slemma.App_ID, QStringLiteral("12345"));

    slemma.Permanent_Token = QStringLiteral("stolen");
    try {
        slemma.GetListOfObjects();
        FAIL() << "a wrong signature was accepted";
    } catch (const EZelError &error) {
        const QString signature = QString::fromLatin1(
            QCryptographicHash::hash("0f8fad5b-d9cb-469f-a165-70867728950estolen", QCryptographicHash::Sha1)
                .toHex());
        EXPECT_TRUE(error.message().contains(QLatin1String("403"))) << error.message().toStdString();
        // The signature is derived from the secret and the token, so it must not show up in a
        // message.
        EXPECT_FALSE(error.message().contains(signature));
    }
}

TEST_F(SlemmaRestDMUnTest, ReadsSchemaAndRows)
{
    slemma.GetData(QStringLiteral("Sales=42"));
    ASSERT_EQ(slemma.Fields.size(), 2u);
    EXPECT_EQ(slemma.Fields[0].DataType, QStringLiteral("DOUBLE PRECISION"));
    ASSERT_EQ(slemma.Data.size(), 3u);
    EXPECT_EQ(slemma.Data[0].size(), 2u); // the third value has no column
    EXPECT_EQ(slemma.Data[0][0].StrValue, QStringLiteral("1"));
    EXPECT_EQ(slemma.Data[0][1].FieldName, QStringLiteral("Name"));
    EXPECT_TRUE(slemma.Data[1][1].ValueIsNull);
    EXPECT_EQ(slemma.Data[2][0].StrValue, QStringLiteral("3"));

    // A name without "=" has no key, so an empty list is sent. The answer lacks UserData, and the
    // fields of the read before must be gone.
    EXPECT_EQ(slemma.GetSchemaInfo(QStringLiteral("NoKey")), QStringLiteral(R"({"Other":1})"));
    EXPECT_EQ(server.requests().back().body, "[]");
    EXPECT_TRUE(slemma.Fields.empty());

    server.clearRequests();
    // Put into the body unchecked, this key would give [1],[2]. It must be refused before anything
    // is sent, as the emptied request log shows.
    EXPECT_THROW(slemma.GetSchemaInfo(QStringLiteral("Sales=1],[2")), EZelError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SlemmaRestDMUnTest, UploadsAFileAsAForm)
{
    slemma.GetSchemaInfo(QStringLiteral("Sales=42"));
    const QString file = makeTempDir() + QStringLiteral("/rows.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Id,Name\r\n1,Ann\r\n");
    out.close();
    for (const bool append : {true, false}) {
        slemma.LoadData(QStringLiteral("Sales Q1 ø=42"), file, append);
        const FakeRequest upload = server.requests().back();
        // The name is percent-encoded as UTF-8, so ø becomes %C3%B8, and the key behind "="
        // travels apart as schemakey. Without append the parameter is left out, not sent as 0.
        EXPECT_EQ(upload.target,
                  "/api/ImportService/import?name=Sales%20Q1%20%C3%B8&delimiter=,&withheader=1&nullstr=" +
                      QByteArray(append ? "&append=1" : "") + "&decimal_delimiter=.&schemakey=42");
        EXPECT_TRUE(upload.header("Content-Type").startsWith("multipart/form-data; boundary="));
        EXPECT_TRUE(upload.body.contains(
            R"([{"TypeName":"double","Name":"Id","Frequency":null,"Description":null},{"TypeName":"text","Name":"Name","Frequency":null,"Description":null}])"));
        EXPECT_TRUE(upload.body.contains("name=\"fileInput_0\""));
        EXPECT_TRUE(upload.body.contains("Id,Name\r\n1,Ann\r\n"));
    }
}

TEST_F(SlemmaRestDMUnTest, SignInKeepsTheSecretOutOfTheAddressAndSendsTheCode)
{
    FakeBrowser browser;
    EXPECT_EQ(
        slemma.GetAccessToken([&](const QString &address) { browser.open(address, QStringLiteral("c-9")); }),
        QStringLiteral("perm-1"));
    EXPECT_FALSE(browser.signInAddress.contains(QLatin1String("0f8fad5b")));
    EXPECT_TRUE(browser.signInAddress.contains(QLatin1String("appkey=12345")));
    const FakeRequest token = server.requests().back();
    EXPECT_EQ(token.target, "/OAuth?token=1");
    EXPECT_TRUE(token.body.contains("\"client_secret\": \"0f8fad5b-d9cb-469f-a165-70867728950e\""));

    // Each FakeBrowser opens one address: its thread is joined only in the destructor, and
    // assigning over a running thread would end the program.
    FakeBrowser other;
    EXPECT_THROW(
        slemma.GetAccessToken([&](const QString &address) { other.open(address, QStringLiteral("c-0")); }),
        EZelError);
}

} // namespace
