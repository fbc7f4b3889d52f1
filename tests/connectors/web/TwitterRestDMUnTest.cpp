/*
 * Drives the Twitter connector through sign-in, token renewal and paged reads against a fake
 * server for x.com and api.x.com. The fixture's handle() plays the service and tokens() issues
 * numbered pairs; access and refresh hold the pair accepted at the moment, so a test expires or
 * withdraws tokens by overwriting them. A FakeBrowser carries the code back and keeps the
 * challenge and redirect that handle() compares with the token request. XDG_CONFIG_HOME points to
 * a temporary directory, so connectors made in one test share stored tokens and another test
 * starts with none.
 */
#include "connectors/TwitterRestDMUn.h"
#include "foundation/ZelException.h"

#include "WebSignIn.h"
#include "support/FakeHttpsServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Builds a user record whose values follow from N: user(1) is protected and has one follower,
// user(2) is not protected and has two. QString::arg fills every place of the lowest marker left,
// so the first call replaces all the %1 and the second the %2.
QByteArray user(int N)
{
    return QStringLiteral(
               R"({"id":"%1","name":"User %1","username":"user%1","description":"Hi","location":"Oslo",)"
               R"("url":"https://t.co/x","profile_image_url":"https://pbs/i%1.jpg","protected":%2,)"
               R"("created_at":"2013-12-14T04:35:55.000Z","public_metrics":{"followers_count":%1,)"
               R"("following_count":2,"tweet_count":3,"listed_count":4,"like_count":5}})")
        .arg(N)
        .arg(N % 2 ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// The service as its documentation describes it: the token endpoint (code with PKCE, refresh
// tokens that rotate), and the user, follow-list and post endpoints behind the bearer token.
class TwitterRestDMUnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(home.isValid());
        // The variable belongs to the whole process, so the old value is kept for TearDown; later
        // tests would otherwise look in a directory that is gone.
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        ASSERT_TRUE(server.started()) << server.why().toStdString();
        server.routeAllClients();
        server.setHandler([this](const FakeRequest &R) { return handle(R); });
        configure(twitter);
    }
    void TearDown() override
    {
        // A variable that was unset comes back empty, which the XDG rules treat as unset.
        qputenv("XDG_CONFIG_HOME", savedConfig);
        // A test's clock refers to a local variable of that test, so it must be taken out before
        // another test can call it.
        SetMonotonicClock({});
    }

    // Gives each connector the same application and connection number, so that several in one test
    // find the same stored tokens.
    static void configure(TTwitterDM &Dm)
    {
        Dm.TwitterAppkey = QStringLiteral("client-1");
        Dm.TwitterAppSecret = QStringLiteral("secret-1");
        Dm.ConnectionID = QStringLiteral("7");
        // By the usual socket convention port 0 asks the system for a free port. The browser takes
        // the port from the redirect address, so no number has to be agreed on.
        Dm.CallbackPort = 0;
    }

    // Issues the next pair and makes it the only one accepted, so a refresh token works once. The
    // counter is both the pair's number and what the tests compare: the first sign-in gives acc-1
    // and ref-1, a renewal acc-2 and ref-2.
    FakeResponse tokens()
    {
        ++issued;
        access = "acc-" + QByteArray::number(issued);
        refresh = "ref-" + QByteArray::number(issued);
        return jsonReply(
            R"({"token_type":"bearer","expires_in":7200,"access_token":")" + access +
            R"(","scope":"tweet.read users.read follows.read offline.access","refresh_token":")" + refresh +
            R"("})");
    }

    // Answers one request. The token endpoint comes first because it is reached with the
    // application's key and secret, before there is a bearer token; the paths below the bearer
    // check need the current access token, and an unknown path ends in 404.
    FakeResponse handle(const FakeRequest &R)
    {
        const QUrlQuery query(QString::fromUtf8(R.query()));
        if (R.path() == "/2/oauth2/token") {
            const QUrlQuery form(QString::fromUtf8(R.body));
            // The secret may come in the Basic header only: a form that repeats it is refused, and
            // so is one without the client_id.
            if (R.header("Authorization") != "Basic " + QByteArray("client-1:secret-1").toBase64() ||
                form.queryItemValue("client_id") != "client-1" || form.hasQueryItem("client_secret"))
                return jsonReply(R"({"error":"unauthorized_client"})", 401);
            if (form.queryItemValue("grant_type") == "authorization_code") {
                // PKCE ties the code to whoever began the sign-in: the SHA-256 of the verifier, in
                // URL-safe base64 without padding, must equal the challenge the browser saw in the
                // sign-in address.
                const QByteArray challenge =
                    QCryptographicHash::hash(form.queryItemValue("code_verifier").toLatin1(),
                                             QCryptographicHash::Sha256)
                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
                if (form.queryItemValue("code") != "code-1" ||
                    challenge != signInBrowser->challenge.toLatin1() ||
                    form.queryItemValue("redirect_uri", QUrl::FullyDecoded) != signInBrowser->redirect)
                    return jsonReply(R"({"error":"invalid_request"})", 400);
                return tokens();
            }
            // An empty refresh means that no token is valid; without the check for it, a request
            // with an empty token would match.
            if (form.queryItemValue("grant_type") == "refresh_token" && !refresh.isEmpty() &&
                form.queryItemValue("refresh_token") == refresh)
                return tokens();
            return jsonReply(
                R"({"error":"invalid_request","error_description":"Value passed for the token was invalid."})",
                400);
        }
        // The check for an empty access refuses even a header that is just "Bearer " with nothing
        // behind it.
        if (R.header("Authorization") != "Bearer " + access || access.isEmpty())
            return jsonReply(
                R"({"title":"Unauthorized","type":"about:blank","status":401,"detail":"Unauthorized"})", 401);
        if (R.header("User-Agent").isEmpty())
            return jsonReply("{}", 400);
        if (R.path() == "/2/users/me")
            return jsonReply(R"({"data":{"id":"42","name":"Ann Example","username":"ann"}})");
        if (R.path() == "/2/users/42/followers") {
            // With no followers there is no data member at all, only the count, and the connector
            // must take this as an empty list, not as a failure.
            if (noFollowers)
                return jsonReply(R"({"meta":{"result_count":0}})");
            // The second page carries no next_token, which ends the paging: users 1 and 2, then
            // user 3.
            if (query.queryItemValue("pagination_token") == "p2")
                return jsonReply(R"({"data":[)" + user(3) + R"(],"meta":{"result_count":1}})");
            return jsonReply(R"({"data":[)" + user(1) + "," + user(2) +
                             R"(],"meta":{"result_count":2,"next_token":"p2"}})");
        }
        if (R.path() == "/2/users/42/following")
            return jsonReply(R"({"data":[)" + user(9) + R"(],"meta":{"result_count":1}})");
        if (R.path() == "/2/users/by/username/bob")
            return jsonReply(R"({"data":{"id":"7","name":"Bob","username":"bob"}})");
        // An unknown name is reported by an errors list in the body and no error status is passed
        // here, so the connector has to look into the body to notice it.
        if (R.path() == "/2/users/by/username/nobody")
            return jsonReply(
                R"({"errors":[{"value":"nobody","detail":"Could not find user with username: [nobody].","title":"Not Found Error"}]})");
        if (R.path() == "/2/users/42/tweets" || R.path() == "/2/users/7/tweets") {
            // Pages of up to 60 posts, always with a further page.
            const int size = std::min(60, query.queryItemValue("max_results").toInt());
            const QByteArray author = R.path() == "/2/users/42/tweets" ? "42" : "7";
            QByteArray posts;
            // One number serves as id, text and retweet count, and it starts again at 0 on each
            // page.
            for (int i = 0; i < size; ++i)
                posts += (i ? "," : "") +
                         QStringLiteral(R"({"id":"%1","text":"Post %1","author_id":"%2",)"
                                        R"("created_at":"2024-02-29T23:59:58.000Z",)"
                                        R"("public_metrics":{"retweet_count":%1,"like_count":1}})")
                             .arg(i)
                             .arg(QString::fromLatin1(author))
                             .toUtf8();
            // The posts hold only the author's id; the name stands in the includes part and has to
            // be joined to them by that id.
            return jsonReply(R"({"data":[)" + posts + R"(],"includes":{"users":[{"id":")" + author +
                             R"(","name":")" + (author == "42" ? "Ann Example" : "Bob") +
                             R"(","username":"x"}]},"meta":{"next_token":"more"}})");
        }
        return jsonReply(R"({"title":"Not Found"})", 404);
    }

    // A failed ASSERT leaves only this helper, and the test that called it runs on.
    void signIn(TTwitterDM &Dm)
    {
        Dm.Login([&](const QString &Address) { browser.open(Address, QStringLiteral("code-1")); });
        ASSERT_TRUE(Dm.Connected());
    }

    // Leaves out token requests and the account lookup, so what remains can be counted as pages
    // read.
    std::vector<QByteArray> apiTargets()
    {
        std::vector<QByteArray> targets;
        for (const FakeRequest &r : server.requests())
            if (r.path() != "/2/oauth2/token" && r.path() != "/2/users/me")
                targets.push_back(r.target);
        return targets;
    }

    QTemporaryDir home;
    QByteArray savedConfig;
    FakeHttpsServer server{{QStringLiteral("x.com"), QStringLiteral("api.x.com")}};
    TTwitterDM twitter;
    // Declared after the server and the connector, so it is destroyed before them: its destructor
    // waits for the redirect thread while both still exist.
    FakeBrowser browser;
    // The browser of the sign-in under way.
    FakeBrowser *signInBrowser = &browser;
    int issued = 0;
    QByteArray access;
    QByteArray refresh;
    bool noFollowers = false;
};

TEST_F(TwitterRestDMUnTest, SignsInWithPkceAndKeepsTheTokensForTheOwnerAlone)
{
    signIn(twitter);
    EXPECT_EQ(twitter.AccountId, QStringLiteral("42"));
    EXPECT_EQ(twitter.AccountScreenName, QStringLiteral("ann"));
    const QUrlQuery address(QUrl(browser.signInAddress).query());
    EXPECT_TRUE(browser.signInAddress.startsWith(TTwitterDM::AuthorizationEndpoint + QLatin1Char('?')));
    EXPECT_EQ(address.queryItemValue("response_type"), QStringLiteral("code"));
    EXPECT_EQ(address.queryItemValue("client_id"), QStringLiteral("client-1"));
    EXPECT_EQ(address.queryItemValue("scope", QUrl::FullyDecoded), TTwitterDM::Scope);
    EXPECT_EQ(address.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
    EXPECT_FALSE(browser.signInAddress.contains(QLatin1String("secret-1")));

    const QString file = home.path() + QStringLiteral("/Tamsor/twitter.ini");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
    // Only the owner may read or write the file. The mask drops the file type, which st_mode
    // carries as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    // The section name ends in the ConnectionID, here 7, so each connection has tokens of its own.
    // The values must not be readable as they stand.
    EXPECT_TRUE(text.contains("[tokens7]")) << text.toStdString();
    EXPECT_FALSE(text.contains("acc-1") || text.contains("ref-1")) << text.toStdString();
    stored.close();

    // The next session signs in with the stored tokens: no browser.
    const auto noBrowser = [](const QString &) { ADD_FAILURE() << "the browser was opened"; };
    TTwitterDM next;
    configure(next);
    next.Login(noBrowser);
    EXPECT_TRUE(next.Connected());

    // An expired access is renewed with the refresh token, and the new pair is kept.
    access = "expired";
    TTwitterDM renewing;
    configure(renewing);
    renewing.Login(noBrowser);
    EXPECT_TRUE(renewing.Connected());
    // The server refuses acc-1 but still takes ref-1, so one renewal issues the second pair. The
    // session after it must find acc-2 in the file, which leaves the count at 2.
    EXPECT_EQ(issued, 2);
    TTwitterDM afterRenewal;
    configure(afterRenewal);
    afterRenewal.Login(noBrowser);
    EXPECT_TRUE(afterRenewal.Connected());
    EXPECT_EQ(issued, 2);

    // Tokens written in plain text are read too; withdrawn ones lead to a new sign-in.
    ASSERT_TRUE(stored.open(QIODevice::Append));
    // The section fits the ConnectionID 8 set below and holds the pair the server accepts now,
    // acc-2 and ref-2, so no browser is needed.
    stored.write("\n[tokens8]\nAccessToken=" + access + "\nRefreshToken=" + refresh + "\n");
    stored.close();
    TTwitterDM plain;
    configure(plain);
    plain.ConnectionID = QStringLiteral("8");
    plain.Login(noBrowser);
    EXPECT_TRUE(plain.Connected());
    access.clear();
    refresh.clear();
    TTwitterDM withdrawn;
    configure(withdrawn);
    FakeBrowser again;
    // handle() compares the code exchange with this browser's challenge and redirect; with the
    // first browser's values the new sign-in would be refused.
    signInBrowser = &again;
    withdrawn.Login([&](const QString &Address) { again.open(Address, QStringLiteral("code-1")); });
    EXPECT_TRUE(withdrawn.Connected());

    // Without an application key nothing happens.
    TTwitterDM unconfigured;
    unconfigured.Login(noBrowser);
    EXPECT_FALSE(unconfigured.Connected());
}

TEST_F(TwitterRestDMUnTest, FollowersAndFriendsPageByPage)
{
    signIn(twitter);
    // Names are matched exactly, in spelling and letter case: further down "followers" and
    // "Tweets" are no objects.
    EXPECT_EQ(twitter.GetListOfObjects(), (StringArray{"Followers", "Friends", "Tweats"}));
    EXPECT_EQ(twitter.GetSchemaInfo(QStringLiteral("Followers")), QString());
    server.clearRequests();
    twitter.GetData(QStringLiteral("Followers"));
    ASSERT_EQ(twitter.Fields.size(), 16u);
    QStringList columns;
    for (const TZELFieldDef &field : twitter.Fields)
        columns << QString::number(field.FieldNo) + ':' + field.FieldName + ':' + field.DataType;
    EXPECT_EQ(columns.join(' '),
              QStringLiteral(
                  "0:Id:INTEGER 1:Name:STRING 2:ScreenName:STRING 3:Description:STRING 4:Location:STRING "
                  "5:URL:STRING 6:ImageURL:STRING 7:TimeZone:STRING 8:CreatedAt:<datetime> "
                  "9:StatusCount:INTEGER 10:FollowersCount:INTEGER 11:FriendsCount:INTEGER "
                  "12:FavoritesCount:INTEGER 13:ListedCount:INTEGER 14:IsProtected:Boolean "
                  "15:GeoEnabled:Boolean"));
    ASSERT_EQ(twitter.Data.size(), 3u);
    QStringList cells;
    // The tilde marks a null, so that it can be told from an empty string in the joined row.
    for (const TTrValue &cell : twitter.Data[0])
        cells << (cell.ValueIsNull ? QStringLiteral("~") : cell.StrValue);
    // The counts of user 1 are followers 1, following 2, tweets 3, listed 4 and likes 5; in column
    // order they read 3|1|2|5|4. Protected becomes -1 when true and 0 when false. TimeZone and
    // GeoEnabled have no source in the record and stay null, but their columns remain.
    EXPECT_EQ(cells.join('|'), QStringLiteral("1|User 1|user1|Hi|Oslo|https://t.co/x|https://pbs/i1.jpg|~|"
                                              "2013-12-14 04:35:55.000|3|1|2|5|4|-1|~"));
    EXPECT_EQ(twitter.Data[1][14].StrValue, QStringLiteral("0"));
    EXPECT_EQ(twitter.Data[2][0].StrValue, QStringLiteral("3"));
    EXPECT_EQ(twitter.Data[0][5].FieldID, 5);
    EXPECT_EQ(twitter.Data[0][5].FieldName, QStringLiteral("URL"));
    const std::vector<QByteArray> targets = apiTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_TRUE(targets[0].startsWith("/2/users/42/followers?max_results=1000&user.fields="))
        << targets[0].data();
    EXPECT_TRUE(targets[0].contains("public_metrics"));
    EXPECT_TRUE(targets[1].endsWith("&pagination_token=p2")) << targets[1].data();

    // Another object replaces everything; a name that is not one changes nothing.
    twitter.GetData(QStringLiteral("Friends"));
    ASSERT_EQ(twitter.Data.size(), 1u);
    EXPECT_EQ(twitter.Data[0][1].StrValue, QStringLiteral("User 9"));
    for (const char *other : {"followers", "Friend", "Tweets", ""})
        twitter.GetData(QString::fromLatin1(other));
    ASSERT_EQ(twitter.Data.size(), 1u);
    EXPECT_EQ(twitter.Data[0][1].StrValue, QStringLiteral("User 9"));

    noFollowers = true;
    twitter.GetData(QStringLiteral("Followers"));
    // An empty result still describes its columns; only the one row of Friends is gone.
    EXPECT_EQ(twitter.Fields.size(), 16u);
    EXPECT_TRUE(twitter.Data.empty());
}

TEST_F(TwitterRestDMUnTest, RecentPostsOfTheAccountOrOfANamedUser)
{
    signIn(twitter);
    server.clearRequests();
    twitter.GetData(QStringLiteral("Tweats"));
    ASSERT_EQ(twitter.Fields.size(), 5u);
    EXPECT_EQ(twitter.Fields[2].FieldName, QStringLiteral("CreatedAt"));
    EXPECT_EQ(twitter.Fields[2].DataType, QStringLiteral("<datetime>"));
    // The connector stops at 100 although the service offers more: 60 posts from the first page
    // and 40 from the second.
    ASSERT_EQ(twitter.Data.size(), 100u);
    QStringList cells;
    for (const TTrValue &cell : twitter.Data[7])
        cells << cell.StrValue;
    EXPECT_EQ(cells.join('|'), QStringLiteral("Ann Example|Post 7|2024-02-29 23:59:58.000|7|1"));
    const std::vector<QByteArray> targets = apiTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_TRUE(targets[0].startsWith("/2/users/42/tweets?max_results=100&")) << targets[0].data();
    EXPECT_TRUE(targets[0].contains("expansions=author_id"));
    EXPECT_TRUE(targets[1].startsWith("/2/users/42/tweets?max_results=40&")) << targets[1].data();
    EXPECT_TRUE(targets[1].endsWith("&pagination_token=more"));

    server.clearRequests();
    twitter.GetStatuses(QStringLiteral("bob"));
    // GetStatuses first turns the name into an id, 7 for bob, and then reads ten posts, which fit
    // in one page.
    ASSERT_EQ(twitter.Data.size(), 10u);
    EXPECT_EQ(twitter.Data[0][0].StrValue, QStringLiteral("Bob"));
    EXPECT_TRUE(apiTargets().back().startsWith("/2/users/7/tweets?max_results=10&"));
}

TEST_F(TwitterRestDMUnTest, FailuresReachTheCallerAndKeepTheRows)
{
    // Reading before a sign-in is an error, not an empty result.
    EXPECT_THROW(twitter.GetData(QStringLiteral("Followers")), EZelError);
    qint64 now = 0;
    // Set before the sign-in, so that the token's lifetime is counted on this clock from 0.
    SetMonotonicClock([&now] { return now; });
    signIn(twitter);
    twitter.GetData(QStringLiteral("Friends"));
    EXPECT_EQ(issued, 1);

    // An access that ran out is renewed before the request.
    now += 7200 * 1000;
    // The clock, in milliseconds, now stands exactly at the 7200 seconds of expires_in. The server
    // would still take acc-1, so the second pair can only come from the connector watching the
    // time itself.
    twitter.GetData(QStringLiteral("Followers"));
    EXPECT_EQ(issued, 2);
    EXPECT_EQ(twitter.Data.size(), 3u);

    try {
        twitter.GetStatuses(QStringLiteral("nobody"));
        FAIL() << "an unknown user gave posts";
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("Could not find user with username")))
            << error.message().toStdString();
    }
    // Withdrawn tokens: the error names the refusal and the rows read before stay.
    access = "withdrawn";
    // With the refresh token changed as well, the renewal fails too. The message must then carry
    // the API's "Unauthorized".
    refresh = "withdrawn";
    try {
        twitter.GetData(QStringLiteral("Tweats"));
        FAIL() << "a withdrawn token gave posts";
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("Unauthorized"))) << error.message().toStdString();
    }
    // These are the followers read before; a read of posts that got half way would have left five
    // columns.
    EXPECT_EQ(twitter.Fields.size(), 16u);
    EXPECT_EQ(twitter.Data.size(), 3u);
}

} // namespace
