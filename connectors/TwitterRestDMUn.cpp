/*
 * Signs in to the service with OAuth, then reads accounts and posts as JSON and turns them into
 * rows of text cells. Login must come first: it fills the tokens and the account's id, on which
 * the paths of the later requests are built. GetData picks the list, ReadPages follows its pages,
 * and each page goes through Get, which adds the access token and renews it when refused. Rows
 * gather in a local list and replace Fields and Data only after the last page, so a failure midway
 * leaves the earlier result.
 */
#include "connectors/TwitterRestDMUn.h"

#include "connectors/TokenFile.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsDates.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace ferrolin {

const QString TTwitterDM::AuthorizationEndpoint = QStringLiteral("https://x.com/i/oauth2/authorize");
const QString TTwitterDM::TokenEndpoint = QStringLiteral("https://api.x.com/2/oauth2/token");
const QString TTwitterDM::ApiAddress = QStringLiteral("https://api.x.com/2/");
// Reading profiles, follow lists and posts; offline.access brings the refresh token.
const QString TTwitterDM::Scope = QStringLiteral("tweet.read users.read follows.read offline.access");

namespace {

const QByteArray UserAgent = "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101";
const QString UserFields = QStringLiteral(
    "user.fields=created_at,description,location,profile_image_url,protected,public_metrics,url,username");
// An access token is taken as expired a minute early, so it does not run out on the way.
constexpr qint64 DefaultLifetime = 7200;
constexpr qint64 SafetyMargin = 60;
// Follow lists come in pages of up to 1000 accounts, posts in pages of 5 to 100.
constexpr int ProfilePage = 1000;

// The service refused the tokens: a new sign-in is needed.
class ETokensRefused : public EZelError
{
public:
    using EZelError::EZelError;
};

// The order is fixed by ReadProfiles, which fills cells by position: row[8] must stay CreatedAt,
// for instance. A column put in the middle shifts the numbers after it there too.
const char *const ProfileColumns[][2] = {{"Id", "INTEGER"},
                                         {"Name", "STRING"},
                                         {"ScreenName", "STRING"},
                                         {"Description", "STRING"},
                                         {"Location", "STRING"},
                                         {"URL", "STRING"},
                                         {"ImageURL", "STRING"},
                                         {"TimeZone", "STRING"},
                                         {"CreatedAt", "<datetime>"},
                                         {"StatusCount", "INTEGER"},
                                         {"FollowersCount", "INTEGER"},
                                         {"FriendsCount", "INTEGER"},
                                         {"FavoritesCount", "INTEGER"},
                                         {"ListedCount", "INTEGER"},
                                         {"IsProtected", "Boolean"},
                                         {"GeoEnabled", "Boolean"}};
const char *const StatusColumns[][2] = {{"Name", "STRING"},
                                        {"Tweet", "STRING"},
                                        {"CreatedAt", "<datetime>"},
                                        {"Retweets", "INTEGER"},
                                        {"Favorites", "INTEGER"}};

// N comes from the array itself, so a table can grow without a count to keep in step. FieldNo is
// the position from 0, the same number the row cells are addressed with.
template<size_t N>
TZELFieldDefs Columns(const char *const (&Names)[N][2])
{
    TZELFieldDefs fields;
    for (size_t i = 0; i < N; ++i) {
        TZELFieldDef field;
        field.FieldNo = qint32(i);
        field.FieldName = QString::fromLatin1(Names[i][0]);
        field.DataType = QString::fromLatin1(Names[i][1]);
        fields.push_back(field);
    }
    return fields;
}

// A row of the columns; every cell null until set.
TTrValues EmptyRow(const TZELFieldDefs &Fields)
{
    TTrValues row(Fields.size());
    for (size_t i = 0; i < Fields.size(); ++i) {
        row[i].FieldID = Fields[i].FieldNo;
        row[i].FieldName = Fields[i].FieldName;
        row[i].ValueIsNull = true;
    }
    return row;
}

// A scalar of the reply as the cell's text; a member the service does not give stays null.
void SetCell(TTrValue &Cell, const TJson &Value)
{
    if (Value.is_null())
        return;
    Cell.ValueIsNull = false;
    if (Value.is_boolean())
        Cell.StrValue = Value.get<bool>() ? QStringLiteral("-1") : QStringLiteral("0");
    else
        Cell.StrValue = JsonValueText(Value);
}

// "2019-06-04T23:12:08.000Z" as the program writes a date-time (in UTC, as the service gives it).
void SetTimeCell(TTrValue &Cell, const TJson &Value)
{
    // The cell gets the raw text first; it is replaced only when it parses as a date, so an
    // unexpected form is kept as received.
    SetCell(Cell, Value);
    const QDateTime moment = QDateTime::fromString(Cell.StrValue, Qt::ISODateWithMs);
    if (moment.isValid())
        Cell.StrValue = DateTimeMsText(moment.toTimeZone(QTimeZone::utc()));
}

// What the service says of a refused request: the detail of its problem reply, else its text.
QString Problem(const THttpResponse &Reply)
{
    // The first text found wins, in this order: detail, error_description, error, the message of
    // the first entry of errors, and last the first 300 bytes of the body. A body of
    // {"error":"invalid_grant"} thus gives the status line followed by ": invalid_grant".
    TJson json;
    QString detail;
    if (ParseJson(Reply.Body, json)) {
        detail = JsonString(json, "detail");
        if (detail.isEmpty())
            detail = JsonString(json, "error_description");
        if (detail.isEmpty())
            detail = JsonString(json, "error");
        const TJson &errors = JsonMember(json, "errors");
        if (detail.isEmpty() && errors.is_array() && !errors.empty())
            detail = JsonString(errors.front(), "message");
    }
    if (detail.isEmpty())
        detail = QString::fromUtf8(Reply.Body.left(300)).trimmed();
    return QString::fromUtf8(Reply.StatusLine) +
           (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
}

} // namespace

TTwitterDM &TwitterDM()
{
    static TTwitterDM instance;
    return instance;
}

TTwitterDM::TTwitterDM() = default;

QString TTwitterDM::TokenFilePath() const
{
    return TokenFileName.isEmpty() ? TTokenFile::SettingsFolder() + QStringLiteral("/twitter.ini")
                                   : TokenFileName;
}

QString TTwitterDM::TokenSection() const
{
    // A ConnectionID of 2 gives the section tokens2, an empty one plain tokens.
    return QStringLiteral("tokens") + ConnectionID;
}

void TTwitterDM::LoadTokens()
{
    // Cleared first, so that tokens of an earlier ConnectionID do not remain when the file has
    // none or cannot be read. FExpiresIn of 0 stands for an unknown age: the file keeps no time of
    // issue, so Get does not renew early and waits for a 401 instead.
    FAccessToken.clear();
    FRefreshToken.clear();
    FTokenAge.Clear();
    FExpiresIn = 0;
    try {
        const QMap<QString, QString> values = TTokenFile(TokenFilePath()).Read(TokenSection());
        FAccessToken = values.value(QStringLiteral("AccessToken"));
        FRefreshToken = values.value(QStringLiteral("RefreshToken"));
    } catch (const EZelError &) {
        // Tokens that cannot be read are as none: the sign-in makes new ones.
    }
}

void TTwitterDM::SaveTokens()
{
    TTokenFile(TokenFilePath())
        .Write(TokenSection(), {{QStringLiteral("AccessToken"), FAccessToken},
                                {QStringLiteral("RefreshToken"), FRefreshToken}});
}

void TTwitterDM::TakeTokens(const TOAuthTokens &Tokens)
{
    FAccessToken = Tokens.AccessToken;
    // The service issues a new refresh token with every access token and takes the old one back.
    if (!Tokens.RefreshToken.isEmpty())
        FRefreshToken = Tokens.RefreshToken;
    FExpiresIn = Tokens.ExpiresIn;
    FTokenAge.Start();
    // Last, so that a failing file throws with the new tokens already in memory, where Get can go
    // on using them.
    SaveTokens();
}

void TTwitterDM::Login(const std::function<void(const QString &Address)> &OpenBrowser, int TimeoutMs)
{
    // Set back first: whichever step below throws, the object counts as not connected and the
    // lists cannot be read.
    FConnected = false;
    if (TwitterAppkey.isEmpty())
        return;
    LoadTokens();
    // A refresh token alone is enough: Get renews the access when the service answers 401.
    if (!FAccessToken.isEmpty() || !FRefreshToken.isEmpty()) {
        try {
            // Reading the account is the test of the stored tokens. Only ETokensRefused leads on
            // to the browser; a network failure or another error status leaves Login as an error,
            // since it says nothing about the tokens.
            ReadAccount();
            FConnected = true;
            return;
        } catch (const ETokensRefused &) {
            // Expired for good or withdrawn: sign in anew.
        }
    }
    TOAuthLoopbackFlow flow;
    const QString address = flow.Start(AuthorizationEndpoint,
                                       {{QStringLiteral("response_type"), QStringLiteral("code")},
                                        {QStringLiteral("client_id"), TwitterAppkey},
                                        {QStringLiteral("scope"), Scope}},
                                       true, CallbackPort);
    if (OpenBrowser)
        OpenBrowser(address);
    const QString code = flow.WaitForCode(TimeoutMs);
    // The code is exchanged by the same flow object that started the sign-in, as PKCE ties the
    // exchange to the verifier made at the start.
    AdvTwitter1ReceivedAccessToken(
        flow.ExchangeCode(TokenEndpoint, TwitterAppkey, TwitterAppSecret, code, true));
    FConnected = true;
}

void TTwitterDM::AdvTwitter1ReceivedAccessToken(const TOAuthTokens &Tokens)
{
    // The tokens must be in place before ReadAccount, whose request carries them. They are also
    // saved by then, so a failure to read the account does not lose them. FConnected is left to
    // Login.
    TakeTokens(Tokens);
    ReadAccount();
}

bool TTwitterDM::RefreshAccess()
{
    if (FRefreshToken.isEmpty())
        return false;
    THttpRequest request;
    request.Method = "POST";
    request.Url = TokenEndpoint;
    request.AcceptErrorStatus = true;
    request.Headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    request.Headers.push_back({"Accept", "application/json"});
    request.Body = FormEncode({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                               {QStringLiteral("refresh_token"), FRefreshToken},
                               {QStringLiteral("client_id"), TwitterAppkey}});
    // A public client has no secret and is named by client_id in the body alone.
    if (!TwitterAppSecret.isEmpty())
        SetClientAuthentication(request, TwitterAppkey, TwitterAppSecret);
    const THttpResponse reply = FHttp.Send(request);
    // 400 and 401 are taken as a refusal of the refresh token itself, and Get then asks for a new
    // sign-in. Any other error, 503 for instance, throws: the token may still be good later.
    if (reply.Status == 400 || reply.Status == 401)
        return false;
    if (reply.Status >= 400)
        throw EZelError(QStringLiteral("Twitter refused to renew the access: ") + Problem(reply));
    TakeTokens(ParseTokenReply(reply.Body, QStringLiteral("Twitter")));
    return true;
}

TJson TTwitterDM::Get(const QString &PathAndQuery)
{
    // With a lifetime of 7200 seconds the access is renewed once older than 7140 seconds, or 119
    // minutes. The result of this renewal is not needed: if it was refused, the old token is sent
    // and a 401 is dealt with in the loop.
    const qint64 lifetime = (FExpiresIn > 0 ? FExpiresIn : DefaultLifetime) - SafetyMargin;
    if (FExpiresIn > 0 && FTokenAge.OlderThan(double(lifetime) / 60.0))
        RefreshAccess();
    THttpResponse reply;
    // Two tries at most. A 401 on the first renews the access and sends the request again, built
    // anew so that it carries the new token; a 401 on the second, or a refused renewal, throws
    // ETokensRefused. Any other status ends the loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        THttpRequest request;
        request.Url = ApiAddress + PathAndQuery;
        request.AcceptErrorStatus = true;
        request.Headers.push_back({"Authorization", "Bearer " + FAccessToken.toUtf8()});
        request.Headers.push_back({"Accept", "application/json"});
        request.Headers.push_back({"User-Agent", UserAgent});
        reply = FHttp.Send(request);
        if (reply.Status != 401)
            break;
        if (attempt == 1 || !RefreshAccess())
            throw ETokensRefused(QStringLiteral("Twitter refused the sign-in: ") + Problem(reply));
    }
    if (reply.Status >= 400)
        throw EZelError(QStringLiteral("Twitter refused the request: ") + Problem(reply));
    TJson json;
    if (!ParseJson(reply.Body, json) || !json.is_object())
        throw EZelError(QStringLiteral("Twitter answered with no JSON object"));
    // A request that found nothing answers 200 with its errors and no data.
    const TJson &errors = JsonMember(json, "errors");
    // A reply with both data and errors is returned as it is.
    if (JsonMember(json, "data").is_null() && errors.is_array() && !errors.empty()) {
        QString detail = JsonString(errors.front(), "detail");
        throw EZelError(QStringLiteral("Twitter: ") +
                        (detail.isEmpty() ? JsonString(errors.front(), "message") : detail));
    }
    return json;
}

void TTwitterDM::ReadAccount()
{
    // A copy, because the reply from Get is a temporary that ends with this statement.
    const TJson account = JsonMember(Get(QStringLiteral("users/me")), "data");
    AccountId = JsonString(account, "id");
    AccountName = JsonString(account, "name");
    AccountScreenName = JsonString(account, "username");
    // Without the id the paths of ReadProfiles and GetStatuses could not be built, so the sign-in
    // fails here.
    if (AccountId.isEmpty())
        throw EZelError(QStringLiteral("Twitter answered without the signed-in account"));
}

StringArray TTwitterDM::GetListOfObjects()
{
    return {QStringLiteral("Followers"), QStringLiteral("Friends"), QStringLiteral("Tweats")};
}

QString TTwitterDM::GetSchemaInfo(const QString &)
{
    return QString();
}

void TTwitterDM::ReadPages(const QString &Path, const QString &Query, qint64 Limit,
                           const std::function<int(qint64 Wanted)> &PageSize,
                           const std::function<void(const TJson &Entry, const TJson &Includes)> &OnEntry)
{
    // count runs over all pages. With a Limit of 100, and 97 entries on the first page, 3 are
    // still wanted; the PageSize of GetStatuses raises that to 5, the smallest page allowed, and
    // the check in the loop stops after the third.
    qint64 count = 0;
    QString next;
    for (;;) {
        // 0 stands for no limit here; ReadProfiles, which sets no limit, ignores it and asks for
        // 1000 each time.
        const qint64 wanted = Limit > 0 ? Limit - count : 0;
        QString address = Path + QStringLiteral("?max_results=") + QString::number(PageSize(wanted)) +
                          QLatin1Char('&') + Query;
        if (!next.isEmpty())
            address += QStringLiteral("&pagination_token=") + UrlEncode(next);
        const TJson page = Get(address);
        const TJson &entries = JsonMember(page, "data");
        if (entries.is_array()) {
            for (const TJson &entry : entries) {
                if (Limit > 0 && count == Limit)
                    break;
                // The includes differ from page to page, so each entry goes out with those of its
                // own page.
                OnEntry(entry, JsonMember(page, "includes"));
                ++count;
            }
        }
        const QString token = JsonString(JsonMember(page, "meta"), "next_token");
        // A page without entries or a token that comes back would never end.
        if (token.isEmpty() || token == next || !entries.is_array() || entries.empty() ||
            (Limit > 0 && count >= Limit))
            return;
        next = token;
    }
}

void TTwitterDM::ReadProfiles(const QString &Relation)
{
    const TZELFieldDefs fields = Columns(ProfileColumns);
    TTrValuesA rows;
    // A limit of 0 reads the whole list: 2500 accounts take at least three requests.
    ReadPages(
        QStringLiteral("users/") + UrlEncode(AccountId) + QLatin1Char('/') + Relation, UserFields, 0,
        [](qint64) { return ProfilePage; },
        [&](const TJson &User, const TJson &) {
            TTrValues row = EmptyRow(fields);
            const TJson &metrics = JsonMember(User, "public_metrics");
            SetCell(row[0], JsonMember(User, "id"));
            SetCell(row[1], JsonMember(User, "name"));
            SetCell(row[2], JsonMember(User, "username"));
            SetCell(row[3], JsonMember(User, "description"));
            SetCell(row[4], JsonMember(User, "location"));
            SetCell(row[5], JsonMember(User, "url"));
            SetCell(row[6], JsonMember(User, "profile_image_url"));
            // The service no longer gives a time zone or a geo setting: those cells stay null.
            SetTimeCell(row[8], JsonMember(User, "created_at"));
            SetCell(row[9], JsonMember(metrics, "tweet_count"));
            SetCell(row[10], JsonMember(metrics, "followers_count"));
            SetCell(row[11], JsonMember(metrics, "following_count"));
            SetCell(row[12], JsonMember(metrics, "like_count"));
            SetCell(row[13], JsonMember(metrics, "listed_count"));
            SetCell(row[14], JsonMember(User, "protected"));
            rows.push_back(std::move(row));
        });
    Fields = fields;
    Data = std::move(rows);
}

void TTwitterDM::GetStatuses(const QString &UserName)
{
    if (!FConnected)
        throw EZelError(QStringLiteral("Not signed in to Twitter"));
    QString userId = AccountId;
    // The path needs the account's id, so a name is first looked up with a request of its own.
    if (!UserName.isEmpty())
        userId = JsonString(
            JsonMember(Get(QStringLiteral("users/by/username/") + UrlEncode(UserName)), "data"), "id");
    const TZELFieldDefs fields = Columns(StatusColumns);
    TTrValuesA rows;
    ReadPages(
        QStringLiteral("users/") + UrlEncode(userId) + QStringLiteral("/tweets"),
        QStringLiteral(
            "tweet.fields=created_at,public_metrics,author_id&expansions=author_id&user.fields=name"),
        UserName.isEmpty() ? 100 : 10, [](qint64 Wanted) { return int(std::clamp<qint64>(Wanted, 5, 100)); },
        [&](const TJson &Post, const TJson &Includes) {
            TTrValues row = EmptyRow(fields);
            // A post carries only its author's id; the name is looked up among the users included
            // with the page. Without a match the Name cell stays null.
            const QString author = JsonString(Post, "author_id");
            const TJson &users = JsonMember(Includes, "users");
            if (users.is_array()) {
                for (const TJson &user : users) {
                    if (JsonString(user, "id") == author) {
                        SetCell(row[0], JsonMember(user, "name"));
                        break;
                    }
                }
            }
            const TJson &metrics = JsonMember(Post, "public_metrics");
            SetCell(row[1], JsonMember(Post, "text"));
            SetTimeCell(row[2], JsonMember(Post, "created_at"));
            SetCell(row[3], JsonMember(metrics, "retweet_count"));
            SetCell(row[4], JsonMember(metrics, "like_count"));
            rows.push_back(std::move(row));
        });
    Fields = fields;
    Data = std::move(rows);
}

void TTwitterDM::GetData(const QString &Source)
{
    const bool followers = Source == QLatin1String("Followers");
    const bool friends = Source == QLatin1String("Friends");
    if (Source == QLatin1String("Tweats")) {
        GetStatuses();
        return;
    }
    // An unknown name returns before the sign-in is checked, so it does nothing even when not
    // connected.
    if (!followers && !friends)
        return;
    if (!FConnected)
        throw EZelError(QStringLiteral("Not signed in to Twitter"));
    ReadProfiles(followers ? QStringLiteral("followers") : QStringLiteral("following"));
}

} // namespace ferrolin
