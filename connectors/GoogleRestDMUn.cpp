/*
 * Fetches OAuth tokens for the Google spreadsheet service and uses them to download the user's
 * spreadsheet list and worksheets. GetSpreadsheetList and DownloadWorksheet both go through
 * GetURLContent, which asks the shared GoogleDM() instance for a token and sends the request over
 * that instance's HTTP client. The access token is renewed on demand from the refresh token, so a
 * refresh token must have been set or granted before the first download. Failures travel up as
 * EZelError, which DownloadWorksheet catches once to try a second address.
 */
#include "connectors/GoogleRestDMUn.h"

#include "connectors/JsonText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsXml.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <memory>

namespace ferrolin {

const QString TGoogleDM::AuthorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/auth");
const QString TGoogleDM::TokenEndpoint = QStringLiteral("https://www.googleapis.com/oauth2/v3/token");
const QString TGoogleDM::Scope = QStringLiteral("https://spreadsheets.google.com/feeds");
const QString TGoogleDM::SpreadsheetsFeed =
    QStringLiteral("https://spreadsheets.google.com/feeds/spreadsheets/private/full");

namespace {

const QString worksheetsFeed = QStringLiteral("https://spreadsheets.google.com/feeds/worksheets/");

// An access token is taken as expired a minute early, so it does not run out on the way.
constexpr qint64 defaultLifetime = 3600;
constexpr qint64 safetyMargin = 60;

} // namespace

// Built on the first call and shared from then on. No lock is taken here around its token fields
// and HTTP client, so calls that use them must not overlap in different threads.
TGoogleDM &GoogleDM()
{
    static TGoogleDM instance;
    return instance;
}

// The held access token was issued to the old client, so a changed value drops it and the next
// AccessToken call refreshes. Setting the same value again keeps the token.
void TGoogleDM::SetClient_ID(const QString &Value)
{
    if (Value != FClientId)
        FAccessToken.clear();
    FClientId = Value;
}

void TGoogleDM::SetClient_Secret(const QString &Value)
{
    if (Value != FClientSecret)
        FAccessToken.clear();
    FClientSecret = Value;
}

void TGoogleDM::SetRefreshToken(const QString &Value)
{
    // Another user's refresh token must not go on with this user's access token.
    if (Value != FRefreshToken)
        FAccessToken.clear();
    FRefreshToken = Value;
}

// The fields are written only after the code has been exchanged, so an exception from the flow
// leaves the earlier tokens in place.
void TGoogleDM::GrantAccess(const std::function<void(const QString &Address)> &OpenBrowser, int TimeoutMs)
{
    TOAuthLoopbackFlow flow;
    // The offline access type asks Google for a refresh token as well, which RefreshAccessToken
    // needs once the access token has expired.
    const QString address = flow.Start(AuthorizationEndpoint,
                                       {{QStringLiteral("client_id"), FClientId},
                                        {QStringLiteral("response_type"), QStringLiteral("code")},
                                        {QStringLiteral("scope"), Scope},
                                        {QStringLiteral("access_type"), QStringLiteral("offline")}},
                                       true);
    if (OpenBrowser)
        OpenBrowser(address);
    const QString code = flow.WaitForCode(TimeoutMs);
    const TOAuthTokens tokens = flow.ExchangeCode(TokenEndpoint, FClientId, FClientSecret, code);
    FAccessToken = tokens.AccessToken;
    FExpiresIn = tokens.ExpiresIn;
    FTokenAge.Start();
    // A reply may come without a refresh token, and the one held is then kept. The field is
    // written directly because SetRefreshToken would clear the access token stored just above.
    if (!tokens.RefreshToken.isEmpty())
        FRefreshToken = tokens.RefreshToken;
}

void TGoogleDM::RefreshAccessToken()
{
    if (FRefreshToken.isEmpty())
        throw EZelError(
            QStringLiteral("No Google refresh token: authorise the access to the spreadsheets first"));
    THttpRequest request;
    request.Method = "POST";
    request.Url = TokenEndpoint;
    request.Headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    request.Headers.push_back({"Accept", "application/json"});
    request.Body = FormEncode({{QStringLiteral("client_id"), FClientId},
                               {QStringLiteral("client_secret"), FClientSecret},
                               {QStringLiteral("refresh_token"), FRefreshToken},
                               {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}});
    // The fields change only after the reply has been parsed, so an exception from Send or
    // ParseTokenReply leaves the old token and its age as they were.
    const TOAuthTokens tokens = ParseTokenReply(FHttp.Send(request).Body, QStringLiteral("Google"));
    FAccessToken = tokens.AccessToken;
    FExpiresIn = tokens.ExpiresIn;
    FTokenAge.Start();
}

QString TGoogleDM::AccessToken()
{
    // Lifetimes are in seconds and OlderThan is given minutes: a token granted for 3600 seconds
    // counts as expired after (3600 - 60) / 60 = 59 minutes. Without a positive lifetime from the
    // service, 3600 seconds are assumed.
    const qint64 lifetime = (FExpiresIn > 0 ? FExpiresIn : defaultLifetime) - safetyMargin;
    if (FAccessToken.isEmpty() || FTokenAge.OlderThan(double(lifetime) / 60.0))
        RefreshAccessToken();
    return FAccessToken;
}

QByteArray GetURLContent(const QString &Address)
{
    TGoogleDM &google = GoogleDM();
    // Taken before the request is sent, because AccessToken may itself send a refresh over the
    // same FHttp.
    const QByteArray token = google.AccessToken().toUtf8();
    THttpRequest request;
    request.Url = Address;
    // The export answers with a redirect to the file; libcurl drops the token when the redirect
    // leaves the host.
    request.FollowRedirects = true;
    request.Headers.push_back({"Authorization", "Bearer " + token});
    request.Headers.push_back({"Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,"});
    request.Headers.push_back({"Accept-Charset", "UTF-8, *;q=0.8"});
    // Send sets up no decompression, so a compressed body would reach the callers still
    // compressed.
    request.Headers.push_back({"Accept-Encoding", "identity"});
    return google.FHttp.Send(request).Body;
}

// Works in three steps, each skipped when its pattern is absent. worksheetsFeed followed by
// "abc/private/full" loses its 13-character ending, then the feed prefix, which leaves "abc"; a
// link ending in "?key=abc" keeps what follows its first "=", at most 2000 characters. Text that
// matches no pattern comes back unchanged.
QString SpreadsheetKeyFromLink(const QString &Link)
{
    QString key = Link;
    if (key.endsWith(QLatin1String("/private/full")))
        key.chop(13);
    if (key.startsWith(worksheetsFeed))
        key = key.mid(worksheetsFeed.size());
    const qsizetype eq = key.indexOf(QLatin1Char('='));
    if (eq >= 0)
        key = key.mid(eq + 1, 2000);
    return key;
}

StringArray GetSpreadsheetList()
{
    const QByteArray feed = GetURLContent(TGoogleDM::SpreadsheetsFeed);
    InitZelXml();
    std::unique_ptr<xmlDoc, void (*)(xmlDoc *)> doc(
        xmlReadMemory(feed.constData(), int(feed.size()), nullptr, nullptr, ZelXmlParserOptions()),
        xmlFreeDoc);
    if (!doc)
        throw EZelError(QStringLiteral("The Google spreadsheets feed is not well-formed XML"));
    // Declared after doc so that it is freed before it; the context points into the document.
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContext *)> context(xmlXPathNewContext(doc.get()),
                                                                          xmlXPathFreeContext);
    // Local names: the feed's Atom namespace (or none) does not matter.
    const auto select = [&](const QByteArray &Path) -> xmlNode * {
        // Freeing the result does not free its nodes, which belong to doc, so the returned pointer
        // stays valid as long as doc lives.
        std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObject *)> result(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(Path.constData()), context.get()),
            xmlXPathFreeObject);
        if (!result || !result->nodesetval || result->nodesetval->nodeNr == 0)
            return nullptr;
        return result->nodesetval->nodeTab[0];
    };
    const auto text = [&](const QByteArray &Path) { return GetNodeText(select(Path)); };
    StringArray list;
    const QByteArray entries = "/*[local-name()='feed']/*[local-name()='entry']";
    for (int i = 1;; ++i) {
        // XPath positions start at 1 and count the entry elements alone, so other children of the
        // feed do not shift them. The first position without a node ends the loop.
        const QByteArray entry = entries + '[' + QByteArray::number(i) + ']';
        if (!select(entry))
            break;
        // Three texts are appended per entry, so entry i starts at index 3 * (i - 1): the title of
        // the second entry is at index 3.
        list.append(text(entry + "/*[local-name()='title']"));
        list.append(text(entry + "/*[local-name()='content']/@src"));
        list.append(SpreadsheetKeyFromLink(text(entry + "/*[local-name()='link']/@href")));
    }
    return list;
}

// Any EZelError of the first attempt, a failed token refresh included, leads to the second
// address. An error there reaches the caller, and the text of the first one is lost.
QString DownloadWorksheet(const QString &Key, qint32 Gid)
{
    const QString gid = QString::number(Gid);
    try {
        return QString::fromUtf8(GetURLContent(QStringLiteral("https://docs.google.com/spreadsheets/d/") +
                                               UrlEncode(Key) + QStringLiteral("/export?format=tsv&gid=") +
                                               gid));
    } catch (const EZelError &) {
        return QString::fromUtf8(GetURLContent(
            QStringLiteral("https://spreadsheets.google.com/feeds/download/spreadsheets/Export?key=") +
            UrlEncode(Key) + QStringLiteral("&gid=") + gid + QStringLiteral("&exportFormat=tsv")));
    }
}

} // namespace ferrolin
