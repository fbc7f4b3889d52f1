#pragma once

// A listener for messages in the minimal lower-layer framing (MLLP): each message is 0x0B, the
// message bytes, 0x1C 0x0D; bytes before 0x0B are skipped. Every connection is served on a thread
// of its own; each received message is handed to the serving thread (Take), whose answer, when not
// empty, goes back to the sender in the same framing. The connection stays open for more messages
// until the sender closes it, or until nothing has come from it for the idle time-out.
//
// A message longer than the frame limit is not taken: its bytes are skipped up to its end, the
// sender gets the refusal that the serving thread's RefusalFor builds, and the serving thread learns
// of it through Take (Refused set).

#include "platform/net/HandOverQueue.h"
#include "platform/net/TcpListener.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

namespace ferrolin {

struct TMllpMessage
{
    QByteArray Data;
    // The peer the message came from, for log lines.
    QString Peer;
    // The message was over the limit: Data holds its first bytes only, and the answer is sent as
    // the refusal.
    bool Refused = false;
    qint64 Size = 0;
};

class TMllpListener
{
public:
    using TQueue = THandOverQueue<TMllpMessage, QByteArray>;

    // Starts listening (Address empty: every local address). EZelError when it cannot bind.
    void Start(const QString &Address, int Port, qint64 MaxFrame, std::chrono::milliseconds IdleTimeOut);
    // Stops listening and ends every connection; waiting senders get no answer.
    void Stop();
    bool Active() const { return FListener.Active(); }
    int BoundPort() const { return FListener.BoundPort(); }

    // The next message, waiting at most Wait; null when none came. Answer it with Answer.
    TQueue::TExchangePtr Take(std::chrono::milliseconds Wait) { return FQueue.Take(Wait); }
    void Answer(const TQueue::TExchangePtr &Exchange, const QByteArray &Reply)
    {
        FQueue.Answer(Exchange, Reply);
    }

    // While set, arriving messages are dropped without a hand-over or an answer.
    std::atomic<bool> DropMessages{false};

    // The framing of one message.
    static QByteArray Frame(const QByteArray &Message);

private:
    void Serve(TTcpConnection &Connection);
    // Hands a whole message over and sends the answer; false when the connection failed.
    bool Deliver(TTcpConnection &Connection, QByteArray &Message, qint64 Size);

    TTcpListener FListener;
    TQueue FQueue;
    qint64 FMaxFrame = 0;
    std::chrono::milliseconds FIdleTimeOut{0};
};

} // namespace ferrolin
