/*
 * Carries a browser sign-in from the address to open to the finished tokens. Start opens the
 * listener and makes the state, the verifier and the redirect address; WaitForCode runs an event
 * loop until the redirect, Cancel or the timer ends it, then checks the answer; ExchangeCode sends
 * the code with the redirect address and verifier kept from Start. The calls must come in that
 * order on one object. The flags shared by the listener's callback, Cancel and WaitForCode have no
 * lock, so all three belong on the thread of that event loop.
 */
#include "connectors/OAuthLoopbackFlow.h"

#include "connectors/JsonText.h"
#include "foundation/ZelException.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace ferrolin {

struct TOAuthLoopbackFlow::TImpl
{
    std::unique_ptr<QOAuthHttpServerReplyHandler> Handler;
    // Points to the local loop of WaitForCode while it runs and is null otherwise; the callback
    // and Cancel test it before they quit it.
    QEventLoop *Loop = nullptr;
    // Holds a valid answer only while Answered is true; Start resets the flag and leaves the old
    // values.
    QVariantMap Answer;
    bool Answered = false;
    bool Cancelled = false;
};

void SetClientAuthentication(THttpRequest &Request, const QString &ClientId, const QString &ClientSecret)
{
    // RFC 6749 2.3.1: both form-encoded before they are joined.
    Request.BasicAuthentication = true;
    // Encoding keeps a ":" in the id from being read as the separator between name and password:
    // "a:b" becomes "a%3Ab".
    Request.UserName = QString::fromLatin1(QUrl::toPercentEncoding(ClientId));
    Request.Password = QString::fromLatin1(QUrl::toPercentEncoding(ClientSecret));
}

// Three bytes give four characters: the 24 bytes of the state become 32, the 48 of the verifier
// 64, within the 43 to 128 that PKCE allows.
QString RandomUrlSafeText(int Bytes)
{
    QByteArray data(Bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TOAuthTokens ParseTokenReply(const QByteArray &Reply, const QString &Service)
{
    TJson json;
    TOAuthTokens tokens;
    if (ParseJson(Reply, json)) {
        tokens.AccessToken = JsonString(json, "access_token");
        tokens.RefreshToken = JsonString(json, "refresh_token");
        tokens.ExpiresIn = JsonInteger(json, "expires_in");
    }
    // A reply that is no JSON and one that lacks the token end here alike. Service serves only to
    // name the sender in the message.
    if (tokens.AccessToken.isEmpty())
        throw EZelError(Service + QStringLiteral(" answered the token request without an access token"));
    return tokens;
}

TOAuthLoopbackFlow::TOAuthLoopbackFlow()
    : FImpl(std::make_unique<TImpl>())
{}

// Defined here because the unique_ptr needs the complete TImpl to delete it, and the header only
// declares that type.
TOAuthLoopbackFlow::~TOAuthLoopbackFlow() = default;

QString TOAuthLoopbackFlow::Start(const QString &AuthorizationEndpoint,
                                  const QList<QPair<QString, QString>> &Parameters, bool UsePkce,
                                  quint16 Port)
{
    FImpl->Handler =
        std::make_unique<QOAuthHttpServerReplyHandler>(QHostAddress(QHostAddress::LocalHost), Port);
    if (!FImpl->Handler->isListening())
        throw EZelError(Port == 0
                            ? QStringLiteral("The sign-in could not open a port on 127.0.0.1 for the answer")
                            : QStringLiteral("The sign-in could not open the port %1 on 127.0.0.1 for the "
                                             "answer: another program uses it")
                                  .arg(Port));
    FImpl->Handler->setCallbackText(QStringLiteral("The sign-in is complete. You may close this window."));
    // The handler is also the context of the connection, so the callback ends with it. If the
    // browser returns before WaitForCode is called, Loop is still null and Answered alone records
    // the answer.
    QObject::connect(FImpl->Handler.get(), &QAbstractOAuthReplyHandler::callbackReceived,
                     FImpl->Handler.get(), [impl = FImpl.get()](const QVariantMap &Values) {
                         impl->Answer = Values;
                         impl->Answered = true;
                         if (impl->Loop)
                             impl->Loop->quit();
                     });
    FImpl->Answered = false;
    FImpl->Cancelled = false;
    FState = RandomUrlSafeText(24);
    QList<QPair<QString, QString>> parameters = Parameters;
    // Asked once the listener is open, so with Port 0 the address holds the port that was really
    // assigned.
    FRedirectUri = FImpl->Handler->callback();
    parameters.append({QStringLiteral("redirect_uri"), FRedirectUri});
    parameters.append({QStringLiteral("state"), FState});
    // ExchangeCode sends a verifier whenever this is not empty, so one from an earlier sign-in
    // must not remain.
    FVerifier.clear();
    if (UsePkce) {
        FVerifier = RandomUrlSafeText(48);
        // The hash is taken over the text of the verifier, not its raw bytes, because the service
        // repeats it on the text it receives. The 32 bytes become 43 characters.
        const QByteArray challenge =
            QCryptographicHash::hash(FVerifier.toLatin1(), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        parameters.append({QStringLiteral("code_challenge"), QString::fromLatin1(challenge)});
        parameters.append({QStringLiteral("code_challenge_method"), QStringLiteral("S256")});
    }
    // The "?" is added as it stands, so the endpoint must come without a query of its own.
    return AuthorizationEndpoint + QLatin1Char('?') + QString::fromLatin1(FormEncode(parameters));
}

void TOAuthLoopbackFlow::Cancel()
{
    // The flag is set even when nobody waits yet; a later WaitForCode then skips its loop and
    // fails at once.
    FImpl->Cancelled = true;
    if (FImpl->Loop)
        FImpl->Loop->quit();
}

QString TOAuthLoopbackFlow::WaitForCode(int TimeoutMs)
{
    if (!FImpl->Handler)
        throw EZelError(QStringLiteral("The sign-in was not started"));
    if (!FImpl->Answered && !FImpl->Cancelled) {
        QEventLoop loop;
        // With the loop as its context, the timer is dropped together with the loop if the answer
        // comes first.
        QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
        FImpl->Loop = &loop;
        loop.exec();
        FImpl->Loop = nullptr;
    }
    FImpl->Handler->close();
    // Tested before the answer, so a cancelled sign-in fails even if the browser came back.
    if (FImpl->Cancelled)
        throw EZelError(QStringLiteral("Sign-in cancelled"));
    if (!FImpl->Answered)
        throw EZelError(QStringLiteral("The sign-in was not completed in time"));
    const QVariantMap &answer = FImpl->Answer;
    // Compared before anything else in the answer is used, so neither the error text nor the code
    // of a foreign answer gets further.
    if (answer.value(QStringLiteral("state")).toString() != FState)
        throw EZelError(QStringLiteral("The sign-in answer does not belong to this sign-in (state differs)"));
    if (answer.contains(QStringLiteral("error")))
        throw EZelError(QStringLiteral("The sign-in was refused: ") +
                        answer.value(QStringLiteral("error")).toString() + QLatin1Char(' ') +
                        answer.value(QStringLiteral("error_description")).toString());
    const QString code = answer.value(QStringLiteral("code")).toString();
    if (code.isEmpty())
        throw EZelError(QStringLiteral("The sign-in answer holds no authorisation code"));
    return code;
}

TOAuthTokens TOAuthLoopbackFlow::ExchangeCode(const QString &TokenEndpoint, const QString &ClientId,
                                              const QString &ClientSecret, const QString &Code,
                                              bool SecretInBasicAuthentication)
{
    THttpRequest request;
    request.Method = "POST";
    request.Url = TokenEndpoint;
    request.Headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    request.Headers.push_back({"Accept", "application/json"});
    QList<QPair<QString, QString>> fields{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), Code},
        {QStringLiteral("redirect_uri"), RedirectUri()},
        {QStringLiteral("client_id"), ClientId}};
    // The secret travels in one place only. In the body it is sent even when empty; with basic
    // authentication an empty secret is left out, and client_id in the body alone names the
    // client.
    if (!SecretInBasicAuthentication)
        fields.append({QStringLiteral("client_secret"), ClientSecret});
    else if (!ClientSecret.isEmpty())
        SetClientAuthentication(request, ClientId, ClientSecret);
    if (!FVerifier.isEmpty())
        fields.append({QStringLiteral("code_verifier"), FVerifier});
    request.Body = FormEncode(fields);
    THttpClient client;
    return ParseTokenReply(client.Send(request).Body, QUrl(TokenEndpoint).host());
}

} // namespace ferrolin
