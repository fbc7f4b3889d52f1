/*
 * Cuts a TCP byte stream into framed messages and sends framed replies back. Start sets the limits
 * and opens the queue before it starts the listener, since Serve relies on both as soon as a
 * connection arrives. Serve runs a small state machine over the bytes read, and Deliver hands a
 * finished message to FQueue.Ask, whose result is the reply to write.
 */
#include "platform/net/MllpListener.h"

#include <cstring>

namespace ferrolin {

namespace {

constexpr char StartByte = 0x0B;
constexpr char EndByte = 0x1C;
constexpr char CarriageReturn = 0x0D;
// What a refused message keeps of its start, so the refusal can name its control id.
constexpr qsizetype RefusedHead = 4096;

} // namespace

// The message "AB" becomes 0x0B 'A' 'B' 0x1C 0x0D.
QByteArray TMllpListener::Frame(const QByteArray &Message)
{
    return StartByte + Message + EndByte + CarriageReturn;
}

void TMllpListener::Start(const QString &Address, int Port, qint64 MaxFrame,
                          std::chrono::milliseconds IdleTimeOut)
{
    FMaxFrame = MaxFrame;
    FIdleTimeOut = IdleTimeOut;
    DropMessages = false;
    FQueue.Open();
    FListener.Start(Address, Port, [this](TTcpConnection &Connection) { Serve(Connection); });
}

void TMllpListener::Stop()
{
    // The queue is closed with an empty reply, which Deliver takes as nothing to send.
    FQueue.Close(QByteArray());
    FListener.Stop();
}

void TMllpListener::Serve(TTcpConnection &Connection)
{
    enum class TState
    {
        Outside,
        Inside,
        AfterEndByte
    };
    // State, message and size live outside the read loop, so a frame may be split between reads at
    // any byte, and one read may hold several frames.
    TState state = TState::Outside;
    QByteArray message;
    qint64 size = 0;
    // Bytes past the limit are counted, not kept.
    auto keep = [&](const char *Data, qsizetype Count) {
        // Size counts every byte while message stops one byte past the limit. With a limit of 10
        // and 9 bytes kept, a chunk of 5 adds only 2: message holds 11 bytes and size is 14.
        size += Count;
        if (message.size() <= FMaxFrame)
            message.append(QByteArrayView(Data, qMin<qsizetype>(Count, FMaxFrame + 1 - message.size())));
    };
    QByteArray input;
    for (;;) {
        input.clear();
        // A silent sender would hold its connection and thread for ever.
        if (Connection.Read(input, std::chrono::steady_clock::now() + FIdleTimeOut) !=
            TTcpConnection::TRead::Data)
            return;
        const char *data = input.constData();
        const qsizetype count = input.size();
        qsizetype at = 0;
        while (at < count) {
            switch (state) {
            case TState::Outside: {
                const char *start = static_cast<const char *>(
                    std::memchr(data + at, StartByte, static_cast<size_t>(count - at)));
                if (!start) {
                    at = count;
                    break;
                }
                at = start - data + 1;
                message.clear();
                size = 0;
                state = TState::Inside;
                break;
            }
            case TState::Inside: {
                const char *end = static_cast<const char *>(
                    std::memchr(data + at, EndByte, static_cast<size_t>(count - at)));
                const qsizetype stop = end ? end - data : count;
                // The end byte is not kept yet: only the byte after it, perhaps in the next read,
                // tells whether it closes the frame.
                keep(data + at, stop - at);
                at = end ? stop + 1 : count;
                if (end)
                    state = TState::AfterEndByte;
                break;
            }
            case TState::AfterEndByte:
                if (data[at] == CarriageReturn) {
                    ++at;
                    state = TState::Outside;
                    if (!Deliver(Connection, message, size))
                        return;
                } else {
                    // A single 0x1C belongs to the message.
                    keep(&EndByte, 1);
                    // The current byte is not consumed, so Inside examines it again. In 0x1C 0x1C
                    // 0x0D the first 0x1C thus joins the message and the second one ends it.
                    state = TState::Inside;
                }
                break;
            }
        }
    }
}

bool TMllpListener::Deliver(TTcpConnection &Connection, QByteArray &Message, qint64 Size)
{
    // True keeps the connection in service; the sender meets silence, not a disconnect.
    if (DropMessages)
        return true;
    TMllpMessage received;
    received.Peer = Connection.Peer();
    received.Size = Size;
    // Judged by the counted size, not by the bytes kept. With a limit of 16384, a message of 20000
    // bytes goes on with 4096 bytes of Data and Size 20000.
    received.Refused = Size > FMaxFrame;
    received.Data = received.Refused ? Message.left(RefusedHead) : std::move(Message);
    // Gives up the bytes of a refused message before the wait in Ask.
    Message.clear();
    const QByteArray reply = FQueue.Ask(std::move(received));
    return reply.isEmpty() || Connection.Write(Frame(reply));
}

} // namespace ferrolin
