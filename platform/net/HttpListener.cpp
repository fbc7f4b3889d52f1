/*
 * Reads one HTTP request per connection, passes it to another thread and writes back the status
 * that thread chooses. Serve runs on the connection's thread: ReadRequest either fills the request
 * or returns an answer to send at once, and a filled request goes through FQueue.Ask, which blocks
 * until the serving thread answers or the queue closes. In the reading helpers an empty optional
 * means success and a value is the failure to report. FQueue is the meeting point of the threads,
 * while FLimits is set in Start and then just read.
 */
#include "platform/net/HttpListener.h"

#include <algorithm>

namespace ferrolin {

namespace {

// The request line and the header lines together.
constexpr qsizetype MaxHead = 64 * 1024;

THttpServerAnswer answer(int Code, const char *Reason)
{
    return THttpServerAnswer{Code, QByteArray(Reason)};
}

using Clock = std::chrono::steady_clock;

// Reads until Buffer holds Count bytes; an answer when that fails.
std::optional<THttpServerAnswer> readUntil(TTcpConnection &Connection, QByteArray &Buffer, qsizetype Count,
                                           Clock::time_point Deadline)
{
    // Returns at once if Buffer is already long enough. One read may bring more than Count bytes,
    // so callers cut out what they need. Deadline is a fixed point in time, so a peer that sends
    // slowly does not extend it.
    while (Buffer.size() < Count) {
        switch (Connection.Read(Buffer, Deadline)) {
        case TTcpConnection::TRead::Data:
            break;
        case TTcpConnection::TRead::TimedOut:
            return answer(408, "Request Timeout");
        case TTcpConnection::TRead::Stopping:
            return answer(503, "Service Unavailable");
        case TTcpConnection::TRead::Closed:
            return answer(400, "Bad Request");
        }
    }
    return std::nullopt;
}

// Reads until Buffer holds Needle after From; its position, or an answer.
std::optional<THttpServerAnswer> readUntilFound(TTcpConnection &Connection, QByteArray &Buffer,
                                                const QByteArray &Needle, qsizetype From, qsizetype Limit,
                                                Clock::time_point Deadline, qsizetype &Found)
{
    for (;;) {
        Found = Buffer.indexOf(Needle, From);
        if (Found >= 0)
            return std::nullopt;
        // The limit is tested after the search fails, so a needle that has already arrived is
        // accepted even in a longer buffer. A limit equal to MaxHead stands for the request head
        // and selects 431.
        if (Buffer.size() > Limit)
            return answer(Limit == MaxHead ? 431 : 400,
                          Limit == MaxHead ? "Request Header Fields Too Large" : "Bad Request");
        // Asking for one byte more than is held waits for at least one new byte before the next
        // search.
        if (auto failed = readUntil(Connection, Buffer, Buffer.size() + 1, Deadline))
            return failed;
    }
}

} // namespace

QByteArray THttpServerRequest::Header(const QByteArray &Name) const
{
    for (const auto &[name, value] : Headers)
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray THttpListener::AnswerText(const THttpServerAnswer &Value)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(Value.Code) + ' ' + Value.Reason + "\r\n";
    // HTTP requires a 405 answer to list the allowed methods; keep this list in step with the
    // check in ReadRequest.
    if (Value.Code == 405)
        text += "Allow: GET, HEAD, POST\r\n";
    text += "Connection: close\r\nContent-Length: 0\r\n\r\n";
    return text;
}

void THttpListener::Start(const QString &Address, int Port, const TLimits &Limits)
{
    // The limits and the queue must be ready before the listener starts, as a connection may be
    // served straight away. Open also undoes the Close of an earlier Stop.
    FLimits = Limits;
    FQueue.Open();
    FListener.Start(
        Address.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : Address, Port,
        [this](TTcpConnection &Connection) { Serve(Connection); }, Limits.MaxConnections,
        [this](TTcpConnection &Connection) { ServeBusy(Connection); });
}

void THttpListener::Stop()
{
    // Ask has no time limit, so the queue is closed first to release threads whose requests are
    // still queued before the listener stops.
    FQueue.Close(answer(503, "Service Unavailable"));
    FListener.Stop();
}

void THttpListener::Serve(TTcpConnection &Connection)
{
    THttpServerRequest request;
    request.Peer = Connection.Peer();
    std::optional<THttpServerAnswer> reply = ReadRequest(Connection, request);
    if (!reply)
        reply = FQueue.Ask(std::move(request));
    Connection.Write(AnswerText(*reply));
}

void THttpListener::ServeBusy(TTcpConnection &Connection)
{
    // Not longer than a second: the peers that wait for a place are not kept waiting here too.
    const Clock::time_point deadline =
        Clock::now() + std::min<std::chrono::milliseconds>(FLimits.ReadTimeOut, std::chrono::seconds(1));
    QByteArray buffer;
    qsizetype headEnd = -1;
    // The result is ignored on purpose: the answer is 503 whether the head arrived, timed out or
    // was too long.
    readUntilFound(Connection, buffer, "\r\n\r\n", 0, MaxHead, deadline, headEnd);
    Connection.Write(AnswerText(answer(503, "Service Unavailable")));
}

std::optional<THttpServerAnswer> THttpListener::ReadRequest(TTcpConnection &Connection,
                                                            THttpServerRequest &Request)
{
    // One deadline covers head and body together, so with 30 seconds allowed, a head that takes 20
    // leaves 10 for the body.
    const Clock::time_point deadline = Clock::now() + FLimits.ReadTimeOut;
    QByteArray buffer;
    qsizetype headEnd = -1;
    if (auto failed = readUntilFound(Connection, buffer, "\r\n\r\n", 0, MaxHead, deadline, headEnd))
        return failed;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.at(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1."))
        return answer(400, "Bad Request");
    Request.Method = requestLine.at(0).toUpper();
    Request.Target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        if (line.isEmpty())
            continue;
        // A line that starts with a space or tab continues the previous header: "X-A: one"
        // followed by an indented "two" gives the value "one two".
        if ((line.at(0) == ' ' || line.at(0) == '\t') && !Request.Headers.isEmpty()) {
            Request.Headers.last().second += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return answer(400, "Bad Request");
        Request.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray method = Request.Method;
    if (method != "GET" && method != "HEAD" && method != "POST")
        return answer(405, "Method Not Allowed");

    // Drops the head and its blank line, so that offsets into buffer count from the first body
    // byte from here on.
    buffer.remove(0, headEnd + 4);
    const QByteArray chunked = Request.Header("Transfer-Encoding").toLower();
    const QByteArray lengthText = Request.Header("Content-Length");
    // A client that sends this header may hold its body back until the interim answer comes, so it
    // must go out before the body is read.
    if (Request.Header("Expect").toLower() == "100-continue")
        Connection.Write("HTTP/1.1 100 Continue\r\n\r\n");
    // Chunked coding takes precedence, and a Content-Length sent beside it is ignored. With
    // neither header the body stays empty.
    if (chunked.contains("chunked")) {
        qsizetype pos = 0;
        for (;;) {
            qsizetype lineEnd = -1;
            if (auto failed = readUntilFound(Connection, buffer, "\r\n", pos, pos + 1024, deadline, lineEnd))
                return failed;
            bool ok = false;
            // The size is hexadecimal and may carry an extension after a semicolon: "1A;x=y" means
            // 26 bytes.
            const qint64 size = buffer.mid(pos, lineEnd - pos).split(';').at(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return answer(400, "Bad Request");
            if (Request.Body.size() + size > FLimits.MaxBody)
                return answer(413, "Payload Too Large");
            pos = lineEnd + 2;
            // The chunk of size zero ends the body. Trailer lines after it are left unread, which
            // does no harm as the connection carries no further request.
            if (size == 0)
                break;
            // The extra 2 is for the line end after the data. For "5", CR LF, "hello", CR LF, pos
            // is 3 here, 10 bytes are needed and the next size line starts at 10.
            if (auto failed = readUntil(Connection, buffer, pos + size + 2, deadline))
                return failed;
            Request.Body += buffer.mid(pos, size);
            pos += size + 2;
        }
    } else if (!lengthText.isEmpty()) {
        bool ok = false;
        const qint64 length = lengthText.toLongLong(&ok);
        if (!ok || length < 0)
            return answer(400, "Bad Request");
        // Tested before reading, so a declared length over the cap is refused without waiting for
        // the body; a length equal to the cap is accepted.
        if (length > FLimits.MaxBody)
            return answer(413, "Payload Too Large");
        if (auto failed = readUntil(Connection, buffer, length, deadline))
            return failed;
        Request.Body = buffer.left(length);
    }

    // Runs once the whole body is in Request.Body, with chunk framing already removed. A missing
    // boundary parameter becomes an empty one and is refused before Parse is called.
    if (TMultipartParser::MediaType(Request.Header("Content-Type")) == "multipart/form-data") {
        Request.IsMultipart = true;
        const QByteArray boundary =
            TMultipartParser::HeaderParameter(Request.Header("Content-Type"), "boundary")
                .value_or(QByteArray());
        if (boundary.isEmpty() || TMultipartParser::Parse(Request.Body, boundary, Request.Parts) !=
                                      TMultipartParser::TResult::Parts)
            return answer(400, "Bad Request");
    }
    return std::nullopt;
}

} // namespace ferrolin
