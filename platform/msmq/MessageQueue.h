#pragma once

// A message queue as the queue source reads it: open by format name, walk the waiting messages
// with a cursor (peek), and take the message at the cursor off the queue (receive) once it has
// been dealt with. This platform has no message queue service: OpenMessageQueue fails with
// "Message queues are not available on this platform"; hosts and tests bring their own queues.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace ferrolin {

struct TQueueMessage
{
    QString Label;
    // Text (QString) or bytes (QByteArray).
    QVariant Body;
    qint32 Priority = 3;
    // Invalid when the queue does not know them.
    QDateTime SentTime;
    QDateTime ArrivedTime;
};

class TMessageQueue
{
public:
    virtual ~TMessageQueue() = default;
    // The queue was opened for receiving.
    virtual bool IsOpen() const = 0;
    // Moves the cursor to the next waiting message (the first one at the first call) and returns
    // it, leaving it on the queue; nothing when none arrives within TimeoutMs.
    virtual std::optional<TQueueMessage> PeekNext(int TimeoutMs) = 0;
    // Takes the message at the cursor off the queue; the cursor then stands before the message
    // that followed it.
    virtual void ReceiveCurrent() = 0;
    virtual void Close() = 0;
};

// Opens the queue with that format name for receiving; raises EZelError when it cannot.
using TMessageQueueOpener = std::function<std::unique_ptr<TMessageQueue>(const QString &FormatName)>;

// The platform's queues: raises "Message queues are not available on this platform".
std::unique_ptr<TMessageQueue> OpenMessageQueue(const QString &FormatName);

} // namespace ferrolin
