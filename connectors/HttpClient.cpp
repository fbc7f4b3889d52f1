/*
 * Sends HTTP requests through libcurl and turns transport failures and, unless the request accepts
 * them, error statuses into EZelError. A client owns one curl handle for its whole life; Send
 * resets the handle's options, sets them anew from the request and from the process-wide transport
 * settings, performs the transfer and checks the status. The callbacks write straight into the
 * response being built, and small owner structs free curl's lists and forms when Send returns or
 * throws. The encoding helpers at the end prepare values for addresses and form bodies.
 */
#include "connectors/HttpClient.h"

#include "foundation/ZelException.h"

#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace ferrolin {

namespace {

// Shared by all clients of the process and read at each Send, so a change takes effect from the
// next request on. Lock guards both settings.
struct TTransportSettings
{
    QMutex Lock;
    QByteArray CaFile;
    QList<QByteArray> ConnectTo;
};

TTransportSettings &TransportSettings()
{
    static TTransportSettings settings;
    return settings;
}

// curl_global_init has to finish before the first handle is made, and clients may be constructed
// in several threads; call_once makes later callers wait for it.
void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl calls this once per chunk received. It must return the full byte count, since any other
// number makes libcurl abort the transfer.
size_t AppendBody(char *Data, size_t Size, size_t Count, void *Target)
{
    static_cast<QByteArray *>(Target)->append(Data, qsizetype(Size * Count));
    return Size * Count;
}

// Keeps the last status line: after a redirect or an interim 100 answer, the final one counts.
size_t KeepStatusLine(char *Data, size_t Size, size_t Count, void *Target)
{
    const QByteArray line(Data, qsizetype(Size * Count));
    if (line.startsWith("HTTP/"))
        *static_cast<QByteArray *>(Target) = line.trimmed();
    return Size * Count;
}

// Owns a curl list, which libcurl does not copy when it is set as an option. An instance must
// therefore live until curl_easy_perform has returned.
struct TSList
{
    curl_slist *List = nullptr;
    ~TSList() { curl_slist_free_all(List); }
    void Add(const QByteArray &Line) { List = curl_slist_append(List, Line.constData()); }
};

struct TMime
{
    curl_mime *Mime = nullptr;
    ~TMime() { curl_mime_free(Mime); }
};

QString HostOf(const QString &Url)
{
    return QUrl(Url).host();
}

} // namespace

struct THttpClient::TImpl
{
    CURL *Handle = nullptr;
    bool KeepCookies = false;
};

THttpClient::THttpClient()
    : FImpl(std::make_unique<TImpl>())
{
    InitCurl();
    FImpl->Handle = curl_easy_init();
    // A throw here skips the destructor, which loses nothing: the handle is null and FImpl is
    // freed as a member.
    if (!FImpl->Handle)
        throw EZelError(QStringLiteral("The HTTP client could not be created"));
}

THttpClient::~THttpClient()
{
    curl_easy_cleanup(FImpl->Handle);
}

void THttpClient::SetKeepCookies(bool Keep)
{
    FImpl->KeepCookies = Keep;
}

void THttpClient::SetTrustedCaFile(const QString &FileName)
{
    QMutexLocker lock(&TransportSettings().Lock);
    TransportSettings().CaFile = FileName.toLocal8Bit();
}

// Replaces the whole list, so an empty one removes all redirections. Entries have libcurl's form
// HOST1:PORT1:HOST2:PORT2: connections meant for the first pair go to the second, while the
// certificate is still checked against the name in the address.
void THttpClient::SetConnectTo(const QStringList &Entries)
{
    QMutexLocker lock(&TransportSettings().Lock);
    TransportSettings().ConnectTo.clear();
    for (const QString &entry : Entries)
        TransportSettings().ConnectTo.append(entry.toUtf8());
}

THttpResponse THttpClient::Send(const THttpRequest &Request)
{
    const QUrl url(Request.Url);
    const QString scheme = url.scheme().toLower();
    const bool hasCredentials = Request.BasicAuthentication || !Request.UserName.isEmpty();
    // Plain http needs AllowPlainHttp, and even then a request with a user name or password is
    // refused before anything is sent. Any other scheme, or none, fails as well.
    if (scheme == QLatin1String("http")) {
        if (!Request.AllowPlainHttp)
            throw EZelError(QStringLiteral("Only https addresses are allowed: ") +
                            url.toDisplayString(QUrl::RemoveUserInfo));
        if (hasCredentials)
            throw EZelError(
                QStringLiteral(
                    "A user name and password are not sent over plain http; use an https address: ") +
                url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    } else if (scheme != QLatin1String("https")) {
        throw EZelError(QStringLiteral("Not an https address: ") + Request.Url.left(200));
    }

    CURL *curl = FImpl->Handle;
    // The reset drops every option of the previous request, including pointers to that call's
    // local buffers, but keeps open connections and cookies. Options must therefore be set again
    // on each Send.
    curl_easy_reset(curl);

    char errorText[CURL_ERROR_SIZE] = {};
    THttpResponse response;
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, Request.AllowPlainHttp ? "http,https" : "https");
    // Redirects may lead to https only, even when the request itself was allowed to start on plain
    // http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // This is the lowest version accepted; newer ones are still negotiated.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // HTTP/1.1 status lines carry a reason phrase, which HTTP/2 lacks; the error text built below
    // starts with that line.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // A silent server must not hang a run for ever.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
    // The transfer fails when it stays below 1 byte per second for 300 seconds. The total time has
    // no limit, so a long download that keeps moving is not cut off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 300L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.Body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &KeepStatusLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.StatusLine);
    // An empty file name turns on libcurl's cookie handling without reading a file; the cookies
    // live in the handle from one Send to the next.
    if (FImpl->KeepCookies)
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    // Without this a 3xx answer is returned to the caller as an ordinary response. With it, an
    // eleventh redirect fails the request.
    if (Request.FollowRedirects) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    }

    TSList connectTo;
    {
        // The lock is held only while the settings are copied: libcurl copies the file name, and
        // Add copies each entry.
        QMutexLocker lock(&TransportSettings().Lock);
        if (!TransportSettings().CaFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, TransportSettings().CaFile.constData());
        for (const QByteArray &entry : TransportSettings().ConnectTo)
            connectTo.Add(entry);
    }
    if (connectTo.List)
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.List);

    const QByteArray userName = Request.UserName.toUtf8();
    const QByteArray password = Request.Password.toUtf8();
    if (hasCredentials) {
        // Basic sends the credentials with the first request. CURLAUTH_ANY first asks without them
        // and then picks a method the server offers, which costs an extra round trip.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH,
                         Request.BasicAuthentication ? long(CURLAUTH_BASIC) : long(CURLAUTH_ANY));
        curl_easy_setopt(curl, CURLOPT_USERNAME, userName.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray proxy = Request.Proxy.Server.toUtf8();
    const QByteArray proxyUser = Request.Proxy.UserName.toUtf8();
    const QByteArray proxyPassword = Request.Proxy.Password.toUtf8();
    // With no proxy server given, the option stays unset and libcurl follows the proxy environment
    // variables, such as https_proxy.
    if (!proxy.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        if (Request.Proxy.Port > 0)
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(Request.Proxy.Port));
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }

    TSList headers;
    for (const auto &header : Request.Headers)
        headers.Add(header.first + ": " + header.second);
    // The body goes at once; waiting for "100 Continue" only slows small requests.
    headers.Add("Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.List);

    TMime mime;
    const QByteArray method = Request.Method.toUpper();
    // A form takes precedence over Body, which is then ignored.
    if (!Request.Form.isEmpty()) {
        mime.Mime = curl_mime_init(curl);
        for (const THttpFormPart &part : Request.Form) {
            curl_mimepart *field = curl_mime_addpart(mime.Mime);
            curl_mime_name(field, part.Name.constData());
            if (!part.FileName.isEmpty()) {
                // The contents are read during the transfer, so the file must stay in place until
                // curl_easy_perform returns.
                if (curl_mime_filedata(field, part.FileName.toLocal8Bit().constData()) != CURLE_OK)
                    throw EZelError(QStringLiteral("File not found: ") + part.FileName);
            } else {
                curl_mime_data(field, part.Data.constData(), size_t(part.Data.size()));
            }
            if (!part.ContentType.isEmpty())
                curl_mime_type(field, part.ContentType.constData());
            if (!part.Headers.isEmpty()) {
                curl_slist *partHeaders = nullptr;
                for (const QByteArray &line : part.Headers)
                    partHeaders = curl_slist_append(partHeaders, line.constData());
                // The last argument hands the list over to the form, which frees it; a TSList here
                // would free it a second time.
                curl_mime_headers(field, partHeaders, 1);
            }
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.Mime);
        if (method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        // Setting the post fields makes the request a POST, and the custom name changes just the
        // verb, for example to PUT. A DELETE without a body skips the fields and so sends none.
        if (method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
        if (method != "DELETE" || !Request.Body.isEmpty()) {
            // The explicit size lets the body hold zero bytes. libcurl keeps only the pointer to
            // it, so Request must stay unchanged during the transfer.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Request.Body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, Request.Body.constData());
        }
    }

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        // errorText starts out empty and libcurl fills it when it has details; otherwise the
        // general text for the code is used. The message names just the host, which keeps the
        // query out of it.
        QString reason = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        throw EZelError(QStringLiteral("Request to ") + HostOf(Request.Url) + QStringLiteral(" failed: ") +
                        reason);
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.Status);
    char *contentType = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        response.ContentType = contentType;
    // The error text is the final status line plus at most the first 1000 bytes of the body, such
    // as "HTTP/1.1 404 Not Found: no such sheet".
    if (response.Status >= 400 && !Request.AcceptErrorStatus) {
        QString text = QString::fromUtf8(response.StatusLine);
        const QString body = QString::fromUtf8(response.Body.left(1000)).trimmed();
        if (!body.isEmpty())
            text += QStringLiteral(": ") + body;
        throw EZelError(text);
    }
    return response;
}

// Encodes the UTF-8 bytes of everything but letters, digits and "-._~", so "a b/c" becomes
// "a%20b%2Fc" and fits into one path segment or query value.
QString UrlEncode(const QString &Value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(Value));
}

// The fields a=1 and b="x y" give "a=1&b=x%20y", with a space as %20 rather than "+". An empty
// list gives an empty body.
QByteArray FormEncode(const QList<QPair<QString, QString>> &Fields)
{
    QByteArray body;
    for (const auto &field : Fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

} // namespace ferrolin
