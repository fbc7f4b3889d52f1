#pragma once

// The interactive OAuth 2.0 sign-in (authorisation-code grant) with a loopback redirect: a listener
// on 127.0.0.1 receives the browser's redirect, the answer must carry the state this sign-in made,
// and the code is exchanged with a PKCE verifier (S256), so a code caught by another program is of
// no use. The browser and the window around it belong to the caller; this class builds the address
// to open, waits for the redirect and exchanges the code.
//
// Needs a running Qt application object (the desktop program has one) for the listener.

#include "connectors/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace ferrolin {

// Tokens of a grant; ExpiresIn in seconds, 0 when the service gave none.
struct TOAuthTokens
{
    QString AccessToken;
    QString RefreshToken;
    qint64 ExpiresIn = 0;
};

class TOAuthLoopbackFlow
{
public:
    TOAuthLoopbackFlow();
    ~TOAuthLoopbackFlow();

    // Starts the listener on Port (0: any free port; a service that registers its redirect address
    // needs a fixed one) and returns the address for the browser: the endpoint with Parameters,
    // then redirect_uri, state and, with UsePkce, the S256 code challenge, all values
    // percent-encoded. EZelError when the loopback port cannot be opened.
    QString Start(const QString &AuthorizationEndpoint, const QList<QPair<QString, QString>> &Parameters,
                  bool UsePkce, quint16 Port = 0);
    // The redirect address the service sends the browser back to; the token request repeats it,
    // also after the listener has closed.
    QString RedirectUri() const { return FRedirectUri; }
    // Waits (running the event loop) until the browser comes back; returns the authorisation code.
    // EZelError when the service reports an error, the state does not match, or the time runs out.
    QString WaitForCode(int TimeoutMs);
    // Stops waiting: WaitForCode then fails with "Sign-in cancelled".
    void Cancel();
    // Exchanges the code for tokens at the token endpoint (form-encoded; the client secret in the
    // body, or with SecretInBasicAuthentication in the HTTP basic authentication of the client id,
    // as services that follow RFC 6749 2.3.1 ask). EZelError when the service refuses or answers
    // without an access token.
    TOAuthTokens ExchangeCode(const QString &TokenEndpoint, const QString &ClientId,
                              const QString &ClientSecret, const QString &Code,
                              bool SecretInBasicAuthentication = false);

    QString State() const { return FState; }
    QString CodeVerifier() const { return FVerifier; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    QString FState;
    QString FVerifier;
    QString FRedirectUri;
};

// Tokens from a JSON token reply; EZelError without an access token.
TOAuthTokens ParseTokenReply(const QByteArray &Reply, const QString &Service);

// The HTTP basic authentication of a confidential client at a token endpoint.
void SetClientAuthentication(THttpRequest &Request, const QString &ClientId, const QString &ClientSecret);

// A URL-safe random text of Bytes random bytes (state, PKCE verifier).
QString RandomUrlSafeText(int Bytes);

} // namespace ferrolin
