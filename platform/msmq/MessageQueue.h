#pragma once

// A message queue as the queue source reads it: one queue of an AMQP 0-9-1 broker (RabbitMQ and
// its kin), opened by its address. A message taken off the queue stays the reader's until it is
// acknowledged; whatever was taken and not acknowledged goes back to the queue when the queue is
// closed (or the connection is lost, the reader's process ending among the ways), so a message is
// never lost before the reader let it go.
//
// Messages are taken one by one (basic.get): no prefetch window applies, so a reader may hold as
// many as its work needs before it lets any go. The broker keeps them for the reader as long as the
// connection lives, within its own limit on unacknowledged deliveries (RabbitMQ's
// consumer_timeout, 30 minutes unless its configuration says otherwise), past which it closes the
// channel and takes them back.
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
    // The broker's number of this delivery, for Acknowledge; it grows with every message taken.
    quint64 Tag = 0;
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
    // Close); nothing when none arrives within TimeoutMs. Raises EZelError when the broker is lost.
    virtual std::optional<TQueueMessage> Take(int TimeoutMs) = 0;
    // The message Tag is done with (Multiple: also every message taken before it and not yet
    // acknowledged): it leaves the queue for good. False when the broker cannot be told any more
    // (the connection is lost, so the message goes back); never raises. The broker answers no
    // acknowledgement: Confirm tells whether those sent reached it.
    virtual bool Acknowledge(quint64 Tag, bool Multiple) = 0;
    // Asks the broker for an answer on the reader's channel: empty when it gave one, so that every
    // acknowledgement sent before reached it; else why not (the broker closed the channel, and so
    // took back what it held for the reader). Never raises.
    virtual QString Confirm() = 0;
    // Gives back every message taken and not acknowledged, and closes the connection.
    virtual void Close() = 0;
};

// Opens the queue at Address for receiving, logging on with UserName (when the address names
// none; else "guest") and Password. Raises EZelError when the broker cannot be reached or refuses
// the log-on, and "Can't get access to queue:" + Address when the queue does not exist.
std::unique_ptr<TMessageQueue> OpenMessageQueue(const QString &Address, const QString &UserName,
                                                const QString &Password);

} // namespace ferrolin
