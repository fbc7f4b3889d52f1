#pragma once

// The HTTPS client of the web-service connectors, on libcurl. Every request verifies the server's
// certificate and host name and speaks TLS 1.2 or later; plain http is refused unless a request
// allows it and carries no credentials. Redirects are followed only where a request asks for it,
// never to plain http, and libcurl drops the credentials when a redirect leaves the host.

#include "foundation/ZelTypesConnections.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace ferrolin {

// One part of a multipart form: a text part, or a file sent from disk.
struct THttpFormPart
{
    QByteArray Name;
    QByteArray Data;
    QString FileName;
    QByteArray ContentType;
    QList<QByteArray> Headers;
};

struct THttpRequest
{
    QByteArray Method = "GET";
    QString Url;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    // When not empty, the body is this multipart form instead of Body.
    QList<THttpFormPart> Form;
    bool FollowRedirects = false;
    // Plain http is allowed only for a request that carries no credentials (Authentication off).
    bool AllowPlainHttp = false;
    // A status of 400 or above comes back as the reply instead of raising, for a caller that acts
    // on it (an expired token answered with 401).
    bool AcceptErrorStatus = false;
    // HTTP basic authentication, sent with the first request.
    bool BasicAuthentication = false;
    QString UserName;
    QString Password;
    TConnectionProxy Proxy;
};

struct THttpResponse
{
    long Status = 0;
    QByteArray StatusLine;
    QByteArray ContentType;
    QByteArray Body;
};

class THttpClient
{
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    // Sends the request and returns the reply. EZelError when the request cannot be sent (naming
    // the transport's reason) or the server answers with a status of 400 or above (the status line
    // followed by the start of the reply body) unless the request accepts that.
    THttpResponse Send(const THttpRequest &Request);

    // Keep the cookies the server sets for later requests of this client.
    void SetKeepCookies(bool Keep);

    // Certificate authorities to trust instead of the system's, and connection redirections
    // ("HOST:PORT:CONNECT-HOST:CONNECT-PORT", libcurl's connect-to form) for every client of the
    // process. Certificate and host-name checks stay on: a local service under test is reached
    // under its public name.
    static void SetTrustedCaFile(const QString &FileName);
    static void SetConnectTo(const QStringList &Entries);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Percent-encoding of a text for a URL query value or a path segment (RFC 3986 unreserved kept).
QString UrlEncode(const QString &Value);

// A form-encoded body (application/x-www-form-urlencoded) of name=value pairs in order.
QByteArray FormEncode(const QList<QPair<QString, QString>> &Fields);

} // namespace ferrolin
