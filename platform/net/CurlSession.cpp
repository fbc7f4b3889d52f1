/*
 * Wraps one libcurl easy handle and turns its C callbacks into members of the session. The
 * constructor sets the shared options once, a client adds its own through Set, and Perform runs
 * the transfer. While it runs, libcurl calls back with the session's address, so WriteBody fills
 * the caller's array, WriteHeader collects the answer lines, and Debug feeds the trace and keeps
 * the last answer for error texts.
 */
#include "platform/net/CurlSession.h"

#include "foundation/ZelException.h"
#include "platform/net/NetSettings.h"

#include <QFile>
#include <QUrl>

#include <mutex>

namespace ferrolin {

namespace {

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

TCurlSession::TCurlSession()
{
    initialiseCurl();
    FHandle = curl_easy_init();
    // A throw here skips the destructor, which is fine because no handle exists yet.
    if (!FHandle)
        throw EZelError(QStringLiteral("The network library could not be started"));
    ApplyCommonOptions();
}

TCurlSession::~TCurlSession()
{
    curl_easy_cleanup(FHandle);
}

void TCurlSession::ApplyCommonOptions()
{
    const TNetSettings &settings = NetSettings();
    // Keeps libcurl from using signals for its time-outs, which would disturb other threads of the
    // process.
    Set(CURLOPT_NOSIGNAL, 1L);
    Set(CURLOPT_SSL_VERIFYPEER, 1L);
    Set(CURLOPT_SSL_VERIFYHOST, 2L);
    Set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!settings.CaFile.isEmpty())
        Set(CURLOPT_CAINFO, QFile::encodeName(settings.CaFile).constData());
    // Whole seconds, rounded down: 2500 ms becomes 2.
    const long seconds = static_cast<long>(settings.ClientTimeOut.count() / 1000);
    Set(CURLOPT_CONNECTTIMEOUT, seconds);
    // A transfer that moves nothing for the time-out is ended; long transfers that move are not.
    Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    Set(CURLOPT_LOW_SPEED_TIME, seconds);
    // The handle keeps raw pointers to this buffer and to the session itself, so the object must
    // not be copied or moved while the handle lives.
    Set(CURLOPT_ERRORBUFFER, FErrorBuffer);
    Set(CURLOPT_WRITEFUNCTION, &TCurlSession::WriteBody);
    Set(CURLOPT_WRITEDATA, this);
    Set(CURLOPT_HEADERFUNCTION, &TCurlSession::WriteHeader);
    Set(CURLOPT_HEADERDATA, this);
    Set(CURLOPT_DEBUGFUNCTION, &TCurlSession::Debug);
    Set(CURLOPT_DEBUGDATA, this);
    // libcurl calls the debug function only in verbose mode. It stays on without a trace, because
    // FLastResponse is filled there too.
    Set(CURLOPT_VERBOSE, 1L);
}

void TCurlSession::SetLogon(const QString &UserName, const QString &Password)
{
    Set(CURLOPT_USERNAME, UserName.toUtf8().constData());
    Set(CURLOPT_PASSWORD, Password.toUtf8().constData());
}

void TCurlSession::ResetRequest()
{
    // Options stay on a handle between transfers; null brings back the protocol's own command.
    Set(CURLOPT_CUSTOMREQUEST, static_cast<const char *>(nullptr));
    Set(CURLOPT_NOBODY, 0L);
    Set(CURLOPT_DIRLISTONLY, 0L);
}

bool TCurlSession::Perform(QByteArray &Body, QString &Error)
{
    // The body is appended to what Body already holds. The pointer is valid only during the
    // transfer and is cleared right after it.
    FBody = &Body;
    FBodyTooLarge = false;
    FErrorBuffer[0] = '\0';
    FResponseLines.clear();
    const CURLcode code = curl_easy_perform(FHandle);
    FBody = nullptr;
    if (code == CURLE_OK)
        return true;
    // libcurl may leave the buffer empty, and the general text for the code then stands in.
    Error = QString::fromUtf8(FErrorBuffer[0] ? FErrorBuffer : curl_easy_strerror(code)).trimmed();
    if (!FLastResponse.isEmpty() && !Error.contains(QString::fromUtf8(FLastResponse)))
        Error += QStringLiteral(" (server: %1)").arg(QString::fromUtf8(FLastResponse));
    return false;
}

QByteArray TCurlSession::EncodeSegment(const QString &Segment)
{
    return QUrl::toPercentEncoding(Segment);
}

size_t TCurlSession::WriteBody(char *Data, size_t Size, size_t Count, void *Self)
{
    auto *session = static_cast<TCurlSession *>(Self);
    if (session->FBody) {
        // With a limit of 1000 and 900 bytes held, a chunk of 100 is taken and one of 101 is
        // refused whole. Returning 0 instead of the chunk's length makes libcurl end the transfer
        // with a write error.
        if (session->FMaxBody > 0 && session->FBody->size() + qint64(Size * Count) > session->FMaxBody) {
            session->FBodyTooLarge = true;
            return 0;
        }
        session->FBody->append(Data, static_cast<qsizetype>(Size * Count));
    }
    return Size * Count;
}

size_t TCurlSession::WriteHeader(char *Data, size_t Size, size_t Count, void *Self)
{
    auto *session = static_cast<TCurlSession *>(Self);
    QByteArray line(Data, static_cast<qsizetype>(Size * Count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    session->FResponseLines.append(line);
    return Size * Count;
}

int TCurlSession::Debug(CURL *, curl_infotype Type, char *Data, size_t Size, void *Self)
{
    auto *session = static_cast<TCurlSession *>(Self);
    const QByteArray data(Data, static_cast<qsizetype>(Size));
    switch (Type) {
    case CURLINFO_HEADER_IN: {
        QByteArray line = data.trimmed();
        // The blank line that ends a header block must not replace the last real answer.
        if (!line.isEmpty())
            session->FLastResponse = line;
        if (session->FTrace)
            session->FTrace->Received(data);
        break;
    }
    case CURLINFO_HEADER_OUT:
        if (session->FTrace)
            session->FTrace->Sent(data);
        break;
    case CURLINFO_DATA_IN:
        if (session->FTrace)
            session->FTrace->Received(data);
        break;
    case CURLINFO_TEXT:
        // Only the steps a reader of the trace needs, not every handshake record.
        if (session->FTrace && (data.startsWith("Connected to") || data.startsWith("SSL connection using")))
            session->FTrace->Note(QString::fromUtf8(data).trimmed());
        break;
    default:
        break;
    }
    return 0;
}

} // namespace ferrolin
