/*
 * Tests the Google client against a local fake HTTPS server that plays the token, feed and
 * download services. The fixture works on a client object it does not own, and its handler counts
 * refreshes and accepts just the access token issued by the latest one. Tests steer the fake
 * through shared members: the refresh count, the empty-feed switch and the challenge seen by the
 * browser. Time comes from a replaceable clock, so expiry is tested without waiting.
 */
#include "connectors/GoogleRestDMUn.h"
#include "connectors/TokenClock.h"
#include "foundation/ZelException.h"

#include "WebSignIn.h"
#include "support/FakeHttpsServer.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// The entries differ in where the key sits: in the path of the first (0AbCd), in the key parameter
// of the second (0XyZ). The second also has different content and link addresses, so mixing them
// up would show in the list.
const QByteArray feed = R"(<?xml version='1.0' encoding='UTF-8'?>
<feed xmlns='http://www.w3.org/2005/Atom'>
 <entry><title>Sales</title><content type='application/atom+xml;type=feed' src='https://spreadsheets.google.com/feeds/worksheets/0AbCd/private/full'/>
  <link rel='alternate' href='https://spreadsheets.google.com/feeds/worksheets/0AbCd/private/full'/></entry>
 <entry><title>Old &amp; odd</title><content src='https://x/c'/><link href='https://docs.google.com/ccc?key=0XyZ'/></entry>
</feed>)";

class GoogleRestDMUnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(server.started()) << server.why().toStdString();
        server.routeAllClients();
        server.setHandler([this](const FakeRequest &R) { return handle(R); });
        google.SetClient_ID(QStringLiteral("cid.apps"));
        google.SetClient_Secret(QStringLiteral("csecret"));
        // The value that stays must be refresh-0, the one refresh token the handler accepts. With
        // another value set first, the second call is a change even if an earlier test left
        // refresh-0 in the client.
        google.SetRefreshToken(QStringLiteral("refresh-1"));
        google.SetRefreshToken(QStringLiteral("refresh-0"));
    }
    // A test's clock reads a local variable of that test by reference, so it must be replaced
    // before anything asks for the time again.
    void TearDown() override { SetMonotonicClock({}); }

    FakeResponse handle(const FakeRequest &R)
    {
        if (R.path() == "/oauth2/v3/token") {
            const QUrlQuery form(QString::fromUtf8(R.body));
            if (form.queryItemValue("client_secret") != "csecret")
                return jsonReply(R"({"error":"invalid_client"})", 401);
            if (form.queryItemValue("grant_type") == "authorization_code") {
                const QByteArray verifier = form.queryItemValue("code_verifier").toLatin1();
                // Recomputes the PKCE challenge from the verifier: SHA-256, then URL-safe Base64
                // without padding. The exchange succeeds when the result equals the challenge the
                // browser received.
                const QByteArray challenge =
                    QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
                if (form.queryItemValue("code") != "code-1" || challenge != browserChallenge)
                    return jsonReply(R"({"error":"invalid_grant"})", 400);
                return jsonReply(
                    R"({"access_token":"acc-grant","refresh_token":"refresh-new","expires_in":3600})");
            }
            // Counted before the token is checked, so a refused refresh raises the number too and
            // the access token issued earlier stops matching.
            ++refreshes;
            if (form.queryItemValue("refresh_token") != "refresh-0")
                return jsonReply(R"({"error":"invalid_grant"})", 400);
            return jsonReply(R"({"access_token":"acc-)" + QByteArray::number(refreshes) +
                             R"(","expires_in":3600})");
        }
        // After two refreshes acc-2 passes and acc-1 gets 401, so a client that kept using an old
        // token would fail.
        if (R.header("Authorization") != "Bearer acc-" + QByteArray::number(refreshes))
            return FakeResponse{401, "text/plain", "no", {}};
        if (R.path() == "/feeds/spreadsheets/private/full")
            return FakeResponse{200,
                                "application/atom+xml",
                                emptyFeed ? "<feed xmlns='http://www.w3.org/2005/Atom'/>" : feed,
                                {}};
        // This address always fails, which makes the client go on to the older download address
        // below. The path is compared in encoded form: the slash of the id 0Ab/Cd has to arrive as
        // %2F.
        if (R.path() == "/spreadsheets/d/0Ab%2FCd/export")
            return FakeResponse{500, "text/plain", "export failed", {}};
        if (R.path() == "/feeds/download/spreadsheets/Export")
            return FakeResponse{200, "text/tab-separated-values", "id\tname\n1\tAnn\n", {}};
        return FakeResponse{404, "text/plain", "", {}};
    }

    FakeHttpsServer server{{QStringLiteral("www.googleapis.com"), QStringLiteral("spreadsheets.google.com"),
                            QStringLiteral("docs.google.com")}};
    TGoogleDM &google = GoogleDM();
    int refreshes = 0;
    bool emptyFeed = false;
    QByteArray browserChallenge;
};

TEST_F(GoogleRestDMUnTest, GrantsAccessThroughTheLoopbackWithStateAndPkce)
{
    FakeBrowser browser;
    google.GrantAccess([&](const QString &Address) {
        browser.open(Address, QStringLiteral("code-1"));
        // The handler checks the code exchange against this value, so the exchange has to come
        // after this callback has returned.
        browserChallenge = browser.challenge.toLatin1();
    });
    EXPECT_EQ(google.RefreshToken(), QStringLiteral("refresh-new"));
    EXPECT_TRUE(browser.signInAddress.startsWith(TGoogleDM::AuthorizationEndpoint + QLatin1Char('?')));
    EXPECT_TRUE(browser.signInAddress.contains(QLatin1String("access_type=offline")));
    EXPECT_TRUE(browser.signInAddress.contains(QLatin1String("code_challenge_method=S256")));
    EXPECT_TRUE(browser.signInAddress.contains(QLatin1String("redirect_uri=http%3A%2F%2F127.0.0.1%3A")));
    EXPECT_FALSE(browser.signInAddress.contains(QLatin1String("csecret")));
    // The token request repeats the redirect address of the sign-in, as the service checks.
    const FakeRequest exchange = server.requests().back();
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(exchange.body)).queryItemValue("redirect_uri", QUrl::FullyDecoded),
              browser.redirect);

    // The code is the valid one, but the third value is forged, and GrantAccess has to throw.
    FakeBrowser intruder;
    EXPECT_THROW(google.GrantAccess([&](const QString &address) {
        intruder.open(address, QStringLiteral("code-1"), QStringLiteral("forged"));
    }),
                 EZelError);
}

TEST_F(GoogleRestDMUnTest, RefreshesTheAccessTokenOnlyWhenItExpires)
{
    // The clock counts milliseconds and the token lives 3600 seconds. Fetched at 0, it serves the
    // second call as well; at 3,600,000 it has expired and the count goes to 2.
    qint64 now = 0;
    SetMonotonicClock([&now] { return now; });
    GetSpreadsheetList();
    GetSpreadsheetList();
    EXPECT_EQ(refreshes, 1);
    now += 3600 * 1000;
    GetSpreadsheetList();
    EXPECT_EQ(refreshes, 2);

    // The access token from the second refresh is still fresh at this clock time, so the error
    // shows that a new refresh token discards it.
    google.SetRefreshToken(QStringLiteral("revoked"));
    try {
        GetSpreadsheetList();
        FAIL() << "a revoked refresh token gave access";
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("invalid_grant")))
            << error.message().toStdString();
    }
}

TEST_F(GoogleRestDMUnTest, ListsSpreadsheetsAndDownloadsAWorksheet)
{
    // The result is a flat list with three strings per entry: title, content address and key.
    EXPECT_EQ(GetSpreadsheetList(),
              (StringArray{"Sales", "https://spreadsheets.google.com/feeds/worksheets/0AbCd/private/full",
                           "0AbCd", "Old & odd", "https://x/c", "0XyZ"}));
    emptyFeed = true;
    EXPECT_TRUE(GetSpreadsheetList().isEmpty());

    const struct
    {
        // The key is the path part after "worksheets", or all that follows "key=", so a second
        // equals sign stays in it (K=2). A link with neither comes back unchanged.
        const char *link, *key;
    } keys[] = {{"https://spreadsheets.google.com/feeds/worksheets/K1/private/full", "K1"},
                {"https://example.org/other", "https://example.org/other"},
                {"https://example.org/a?key=K=2", "K=2"}};
    for (const auto &k : keys)
        EXPECT_EQ(SpreadsheetKeyFromLink(QString::fromLatin1(k.link)), QString::fromLatin1(k.key)) << k.link;

    server.clearRequests();
    EXPECT_EQ(DownloadWorksheet(QStringLiteral("0Ab/Cd"), 7), QStringLiteral("id\tname\n1\tAnn\n"));
    std::vector<QByteArray> targets;
    // Token requests are left out, so the comparison covers just the two download attempts and
    // their order.
    for (const FakeRequest &r : server.requests())
        if (r.path() != "/oauth2/v3/token")
            targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<QByteArray>{
                           "/spreadsheets/d/0Ab%2FCd/export?format=tsv&gid=7",
                           "/feeds/download/spreadsheets/Export?key=0Ab%2FCd&gid=7&exportFormat=tsv"}));
}

} // namespace
