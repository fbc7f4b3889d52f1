#pragma once

// A small HTTP/1.1 server for the HTTP listener source. Each connection is served on a thread of
// its own and carries one request: the request line, the header lines and the body (by
// Content-Length or chunked), read within the read time-out and up to the body cap. GET, HEAD and
// POST requests are handed to the serving thread (Take) and answered with the status it gives;
// every other method is answered "405 Method Not Allowed", a body over the cap "413 Payload Too
// Large", a request that does not arrive in time "408 Request Timeout", a request that cannot be
// read or a malformed multipart body "400 Bad Request". Past the cap on connections served at once,
// a new connection is answered "503 Service Unavailable" after its request head. Every answer closes
// the connection and carries no body.

#include "platform/net/HandOverQueue.h"
#include "platform/net/MultipartParser.h"
#include "platform/net/TcpListener.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <vector>

namespace ferrolin {

struct THttpServerRequest
{
    // As received: the method in upper case, the request target, the protocol version.
    QByteArray Method;
    QByteArray Target;
    // Header lines as name and value, in order.
    QList<std::pair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    // The body was multipart/form-data and split into these parts.
    bool IsMultipart = false;
    std::vector<TMultipartPart> Parts;
    QString Peer;

    // The value of the first header of that name (case-insensitive); empty when none.
    QByteArray Header(const QByteArray &Name) const;
};

struct THttpServerAnswer
{
    int Code = 500;
    QByteArray Reason = "Internal Server Error";
};

class THttpListener
{
public:
    using TQueue = THandOverQueue<THttpServerRequest, THttpServerAnswer>;

    struct TLimits
    {
        qint64 MaxBody = 64 * 1024 * 1024;
        std::chrono::milliseconds ReadTimeOut{30000};
        // Connections served at once; each may hold a body up to MaxBody.
        size_t MaxConnections = 8;
    };

    // Starts listening on Address (empty: 127.0.0.1) and Port. EZelError when it cannot bind.
    void Start(const QString &Address, int Port, const TLimits &Limits);
    // Stops listening and ends every connection; requests still waiting are answered 503.
    void Stop();
    bool Active() const { return FListener.Active(); }
    int BoundPort() const { return FListener.BoundPort(); }

    TQueue::TExchangePtr Take(std::chrono::milliseconds Wait) { return FQueue.Take(Wait); }
    void Answer(const TQueue::TExchangePtr &Exchange, const THttpServerAnswer &Value)
    {
        FQueue.Answer(Exchange, Value);
    }

    // The status line and headers of an answer without a body.
    static QByteArray AnswerText(const THttpServerAnswer &Value);

private:
    void Serve(TTcpConnection &Connection);
    // A connection past the cap: its request head is read (so the peer gets the answer rather than
    // a reset), then it is answered 503.
    void ServeBusy(TTcpConnection &Connection);
    // Reads one request; an answer to send at once when it cannot be taken.
    std::optional<THttpServerAnswer> ReadRequest(TTcpConnection &Connection, THttpServerRequest &Request);

    TTcpListener FListener;
    TQueue FQueue;
    TLimits FLimits;
};

} // namespace ferrolin
