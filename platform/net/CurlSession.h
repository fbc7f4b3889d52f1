#pragma once

// One libcurl easy handle with the settings every client here shares: certificates and host names
// always checked (against NetSettings().CaFile when set), TLS 1.2 or newer, the client time-out,
// no signals, and an optional protocol trace. The handle keeps its connection between transfers,
// so the commands of one session run on one connection.

#include "platform/net/ProtocolTrace.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

namespace ferrolin {

class TCurlSession
{
public:
    TCurlSession();
    ~TCurlSession();
    TCurlSession(const TCurlSession &) = delete;
    TCurlSession &operator=(const TCurlSession &) = delete;

    CURL *Handle() const { return FHandle; }

    // Lines sent and received go to Trace (not owned; null: no trace).
    void SetTrace(TProtocolTrace *Trace) { FTrace = Trace; }
    void SetLogon(const QString &UserName, const QString &Password);
    // Leaves URL and the request options to the caller; clears what the previous transfer set.
    void ResetRequest();
    // The next transfers end with an error once their body would grow past Bytes (0: no limit);
    // BodyTooLarge then says so.
    void SetMaxBody(qint64 Bytes) { FMaxBody = Bytes; }
    bool BodyTooLarge() const { return FBodyTooLarge; }

    // Runs the transfer of the options set; the body goes to Body. False with Error (libcurl's
    // text and the server's last answer) on failure.
    bool Perform(QByteArray &Body, QString &Error);
    // The last line the server answered with (for error texts).
    const QByteArray &LastResponse() const { return FLastResponse; }
    // Header lines received by the last transfer (protocol responses of mail and FTP).
    const QList<QByteArray> &ResponseLines() const { return FResponseLines; }

    template<class T>
    void Set(CURLoption Option, T Value)
    {
        curl_easy_setopt(FHandle, Option, Value);
    }

    // A path segment for a URL: every byte outside the unreserved set percent-encoded.
    static QByteArray EncodeSegment(const QString &Segment);

private:
    static size_t WriteBody(char *Data, size_t Size, size_t Count, void *Self);
    static size_t WriteHeader(char *Data, size_t Size, size_t Count, void *Self);
    static int Debug(CURL *Handle, curl_infotype Type, char *Data, size_t Size, void *Self);
    void ApplyCommonOptions();

    CURL *FHandle = nullptr;
    TProtocolTrace *FTrace = nullptr;
    QByteArray *FBody = nullptr;
    qint64 FMaxBody = 0;
    bool FBodyTooLarge = false;
    QByteArray FLastResponse;
    QList<QByteArray> FResponseLines;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace ferrolin
