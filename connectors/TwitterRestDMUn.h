#pragma once

// Client of the Twitter service (API v2): the followers, the accounts followed ("Friends") and the
// recent posts ("Tweats") of the signed-in account as rows, in the shape of the other web
// connectors (Fields and Data). The sign-in is OAuth 2.0 with PKCE through the loopback redirect;
// the tokens are kept between sessions in the token file of the settings folder, one section per
// ConnectionID, and renewed with the refresh token when the access has expired.
//
// One instance per process (TwitterDM()). Nothing in the program calls it: the source kind
// dsTwitter fails at connect.

#include "connectors/HttpClient.h"
#include "connectors/JsonText.h"
#include "connectors/OAuthLoopbackFlow.h"
#include "connectors/TokenClock.h"
#include "foundation/ZelTypes.h"

#include <QString>

#include <functional>

namespace ferrolin {

class TTwitterDM
{
public:
    // Not connected.
    TTwitterDM();

    // The OAuth 2.0 client id of the application registered with the service, and its secret
    // (empty for a public client).
    QString TwitterAppkey;
    QString TwitterAppSecret;
    QString ConnectionID;
    TZELFieldDefs Fields;
    TTrValuesA Data;
    // The loopback port of the sign-in's answer: the service sends the browser back only to the
    // address registered for the application, http://127.0.0.1:8888/. 0 takes any free port.
    quint16 CallbackPort = 8888;
    // The token file; "twitter.ini" in the settings folder unless set.
    QString TokenFileName;

    // Signs in with the stored tokens when the service takes them (renewed when the access has
    // expired), else through the interactive sign-in, whose address OpenBrowser receives. Does
    // nothing without an application key. EZelError when the service refuses or cannot be reached.
    void Login(const std::function<void(const QString &Address)> &OpenBrowser, int TimeoutMs = 300000);
    bool Connected() const { return FConnected; }
    // New tokens of the sign-in: kept in the token file; then the account is read.
    void AdvTwitter1ReceivedAccessToken(const TOAuthTokens &Tokens);

    // "Followers", "Friends", "Tweats".
    StringArray GetListOfObjects();
    // Always empty.
    QString GetSchemaInfo(const QString &Source);
    // Replaces Fields and Data with the object's columns and rows; another name changes nothing.
    // EZelError when not signed in or the service refuses (Fields and Data then stay as they were).
    void GetData(const QString &Source);
    // The statuses: the latest 100 of the signed-in account, or the latest 10 of the account
    // UserName.
    void GetStatuses(const QString &UserName = QString());

    // The signed-in account.
    QString AccountId;
    QString AccountName;
    QString AccountScreenName;

    static const QString AuthorizationEndpoint;
    static const QString TokenEndpoint;
    static const QString ApiAddress;
    static const QString Scope;

private:
    QString TokenFilePath() const;
    QString TokenSection() const;
    void LoadTokens();
    void SaveTokens();
    void TakeTokens(const TOAuthTokens &Tokens);
    // Renews the access with the refresh token; false when the service refuses the refresh token.
    bool RefreshAccess();
    // A GET of the API with the access token, renewed once when the service refuses it; the reply.
    TJson Get(const QString &PathAndQuery);
    void ReadAccount();
    // Every page of a list of users or posts: the "data" entries and the "includes" of each page,
    // at most Limit entries (0: all). PageSize(n) is the page size to ask for when n are wanted.
    void ReadPages(const QString &Path, const QString &Query, qint64 Limit,
                   const std::function<int(qint64 Wanted)> &PageSize,
                   const std::function<void(const TJson &Entry, const TJson &Includes)> &OnEntry);
    void ReadProfiles(const QString &Relation);

    THttpClient FHttp;
    TTokenAge FTokenAge;
    QString FAccessToken;
    QString FRefreshToken;
    qint64 FExpiresIn = 0;
    bool FConnected = false;
};

// The process-wide instance.
TTwitterDM &TwitterDM();

} // namespace ferrolin
