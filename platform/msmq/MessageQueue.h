#pragma once

// A message queue as the queue source reads it: one queue of an AMQP 0-9-1 broker (RabbitMQ and
// its kin), opened by its address. A message taken off the queue stays the reader's until it is
// acknowledged; whatever was taken and not acknowledged goes back to the queue when the queue is
// closed (or the connection is lost), so a row that was not delivered is never lost.
//
// Address: amqp://[USER@]HOST[:PORT]/[VHOST/]QUEUE, or amqps:// for TLS (the broker's certificate
// and host name checked against the system's authorities, or those of the file FERROLIN_CA_FILE
// names). Parts are percent-encoded ("%2F" for the default virtual host "/", which a queue name
// alone also means). The password is never part of the address: it comes from the package's
// password field, and no error text carries it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace ferrolin {

struct TQueueMessage
{
    // The message's type property, else its "label" header.
    QString Label;
    // Text (QString) when the message is text, else its bytes (QByteArray).
    QVariant Body;
    qint32 Priority = 0;
    // Invalid when the message does not carry them.
    QDateTime SentTime;
    QDateTime ArrivedTime;
};

struct TQueueAddress
{
    bool Tls = false;
    QString UserName;
    QString Host;
    int Port = 0;
    QString VirtualHost;
    QString Queue;
};

// The parts of Address; raises EZelError naming what is wrong (a password in it among them).
TQueueAddress ParseQueueAddress(const QString &Address);

class TMessageQueue
{
public:
    virtual ~TMessageQueue() = default;
    // Takes the next waiting message, which stays the reader's until Acknowledge (or goes back at
    // Close); nothing when none arrives within TimeoutMs.
    virtual std::optional<TQueueMessage> Take(int TimeoutMs) = 0;
    // The message taken last is done with: it leaves the queue for good.
    virtual void Acknowledge() = 0;
    // Gives back every message taken and not acknowledged, and closes the connection.
    virtual void Close() = 0;
};

// Opens the queue at Address for receiving, logging on with UserName (when the address names
// none; else "guest") and Password. Raises EZelError when the broker cannot be reached or refuses
// the log-on, and "Can't get access to queue:" + Address when the queue does not exist.
std::unique_ptr<TMessageQueue> OpenMessageQueue(const QString &Address, const QString &UserName,
                                                const QString &Password);

} // namespace ferrolin
