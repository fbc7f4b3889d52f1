#pragma once

// Client of the Google spreadsheet service: OAuth 2.0 tokens for the user (the interactive grant,
// then refreshes when the access token expires), the list of the user's spreadsheets from the
// spreadsheets feed, and one worksheet downloaded as tab-separated text. One instance per process
// (GoogleDM()); every user sets the credentials before use.

#include "connectors/HttpClient.h"
#include "connectors/OAuthLoopbackFlow.h"
#include "connectors/TokenClock.h"
#include "foundation/ZelTypes.h"

#include <QString>

#include <functional>

namespace ferrolin {

class TGoogleDM
{
public:
    // The interactive grant: OpenBrowser receives the address to show the user (the caller's
    // browser or window); returns when the browser came back and the code was exchanged. On
    // success the instance holds new access and refresh tokens. EZelError otherwise.
    void GrantAccess(const std::function<void(const QString &Address)> &OpenBrowser, int TimeoutMs = 300000);
    // Obtains a new access token with the refresh token. EZelError when the service refuses it.
    void RefreshAccessToken();
    // The access token, refreshed first when there is none or it has expired.
    QString AccessToken();

    void SetClient_ID(const QString &Value);
    void SetClient_Secret(const QString &Value);
    void SetRefreshToken(const QString &Value);
    QString Client_ID() const { return FClientId; }
    QString Client_Secret() const { return FClientSecret; }
    QString RefreshToken() const { return FRefreshToken; }

    static const QString AuthorizationEndpoint;
    static const QString TokenEndpoint;
    static const QString Scope;
    static const QString SpreadsheetsFeed;

private:
    THttpClient FHttp;
    TTokenAge FTokenAge;
    QString FClientId;
    QString FClientSecret;
    QString FRefreshToken;
    QString FAccessToken;
    qint64 FExpiresIn = 0;

    friend QByteArray GetURLContent(const QString &Address);
};

// The process-wide instance.
TGoogleDM &GoogleDM();

// A GET with the bearer access token (refreshed when expired); the reply body.
QByteArray GetURLContent(const QString &Address);
// Three texts per spreadsheet, in feed order: title, content address, key.
StringArray GetSpreadsheetList();
// The worksheet Gid of the spreadsheet Key as tab-separated text; the older export address is
// tried once when the current one fails.
QString DownloadWorksheet(const QString &Key, qint32 Gid);
// The key of a spreadsheet from the link of its feed entry.
QString SpreadsheetKeyFromLink(const QString &Link);

} // namespace ferrolin
