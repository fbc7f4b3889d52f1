/*
 * Reads messages from one AMQP queue through librabbitmq, behind the TMessageQueue interface.
 * OpenMessageQueue builds a TAmqpQueue, whose constructor parses the address, connects, logs on,
 * opens one channel and asks whether the queue is there. Take polls for a message and leaves it
 * unacknowledged; Acknowledge sends a receipt that the broker does not answer, and Confirm then
 * makes a request that is answered, so that a refused receipt shows. These methods share one link,
 * whose State is null once it is closed. Take throws EZelError on failure, while Acknowledge and
 * Confirm return theirs.
 */
#include "platform/msmq/MessageQueue.h"

#include "foundation/ZelException.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <amqp.h>
#include <amqp_ssl_socket.h>
#include <amqp_tcp_socket.h>

namespace ferrolin {

namespace {

// Receipts must go over the channel that delivered the message, so gets, acknowledgements and the
// confirming request share this one number.
constexpr amqp_channel_t QueueChannel = 1;
// How long connecting and each answer of the broker may take.
constexpr int ConnectSeconds = 10;
constexpr int AnswerSeconds = 30;
// The pause between two looks at an empty queue while a receive waits.
constexpr int EmptyQueuePauseMs = 20;
// The broker's own answers (frame size and channels as the broker proposes, no heartbeats: a row
// may take the writer a long time).
constexpr int FrameMax = 131072;
// The header that brokers (RabbitMQ's message timestamp interceptor among them) give the arrival
// time of a message in, as milliseconds since 1970.
const char ArrivalHeader[] = "timestamp_in_ms";
const char LabelHeader[] = "label";
const char SystemAuthorities[] = "/etc/ssl/certs/ca-certificates.crt";

const QString AddressForm = QStringLiteral("amqp://[USER@]HOST[:PORT]/[VHOST/]QUEUE or amqps://...");

[[noreturn]] void Fail(const QString &Text)
{
    throw EZelError(Text);
}

// The address as an error may show it: a password in it is masked.
QString ShownAddress(const QString &Address)
{
    static const QRegularExpression password(QStringLiteral(R"(^([^:/]*://[^:/@]*):[^@/]*@)"));
    QString shown = Address;
    return shown.replace(password, QStringLiteral("\\1:***@"));
}

// The library's byte strings carry a length and no closing NUL, so the length has to be passed on.
// The result is a copy that outlives the library's buffer.
QString TextOf(amqp_bytes_t Bytes)
{
    return QString::fromUtf8(static_cast<const char *>(Bytes.bytes), qsizetype(Bytes.len));
}

QByteArray BytesOf(amqp_bytes_t Bytes)
{
    return QByteArray(static_cast<const char *>(Bytes.bytes), qsizetype(Bytes.len));
}

// Nothing is copied: the result points into Bytes, which must stay alive and unchanged for as long
// as the library uses it. The const_cast is there because the C structure has only a non-const
// pointer.
amqp_bytes_t AmqpBytes(const QByteArray &Bytes)
{
    return amqp_bytes_t{size_t(Bytes.size()), const_cast<char *>(Bytes.constData())};
}

// The first header whose name matches exactly, case included, or null. The pointer leads into the
// message's own memory and ends with amqp_destroy_message.
const amqp_field_value_t *Header(const amqp_basic_properties_t &Properties, const char *Name)
{
    if (!(Properties._flags & AMQP_BASIC_HEADERS_FLAG))
        return nullptr;
    for (int i = 0; i < Properties.headers.num_entries; ++i) {
        const amqp_table_entry_t &entry = Properties.headers.entries[i];
        if (entry.key.len == qstrlen(Name) && memcmp(entry.key.bytes, Name, entry.key.len) == 0)
            return &entry.value;
    }
    return nullptr;
}

// Senders choose the width of an integer header freely, so each integer kind is widened to 64
// bits. Other kinds, a number sent as text among them, give nothing.
std::optional<qint64> IntegerOf(const amqp_field_value_t &Value)
{
    switch (Value.kind) {
    case AMQP_FIELD_KIND_I8:
        return Value.value.i8;
    case AMQP_FIELD_KIND_U8:
        return Value.value.u8;
    case AMQP_FIELD_KIND_I16:
        return Value.value.i16;
    case AMQP_FIELD_KIND_U16:
        return Value.value.u16;
    case AMQP_FIELD_KIND_I32:
        return Value.value.i32;
    case AMQP_FIELD_KIND_U32:
        return Value.value.u32;
    case AMQP_FIELD_KIND_I64:
        return Value.value.i64;
    case AMQP_FIELD_KIND_U64:
    case AMQP_FIELD_KIND_TIMESTAMP:
        return qint64(Value.value.u64);
    default:
        return std::nullopt;
    }
}

// The message's type property wins when it is not empty; otherwise the label header counts, if it
// holds text or bytes. A header of another kind is treated as no label, because value.bytes is
// valid only for these kinds of the union.
QString LabelOf(const amqp_basic_properties_t &Properties)
{
    if ((Properties._flags & AMQP_BASIC_TYPE_FLAG) && Properties.type.len > 0)
        return TextOf(Properties.type);
    const amqp_field_value_t *label = Header(Properties, LabelHeader);
    if (label && (label->kind == AMQP_FIELD_KIND_UTF8 || label->kind == AMQP_FIELD_KIND_BYTES))
        return TextOf(label->value.bytes);
    return QString();
}

// A body is text unless its content type names another kind of data; its character set is the
// content encoding's when that names one, else the content type's "charset", else UTF-8. A body
// in an encoding that is no character set (gzip, say), or not valid in its character set, stays
// bytes.
QVariant BodyOf(const amqp_basic_properties_t &Properties, const QByteArray &Bytes)
{
    const QString type = (Properties._flags & AMQP_BASIC_CONTENT_TYPE_FLAG)
                             ? TextOf(Properties.content_type).toLower()
                             : QString();
    // The parameters are cut off before the comparison: "Application/JSON; charset=ISO-8859-1" was
    // lower-cased above, gives "application/json" here and so counts as text, and its charset is
    // found further down as "iso-8859-1". A message without a content type has an empty mime and
    // is text too.
    const QString mime = type.section(QLatin1Char(';'), 0, 0).trimmed();
    const bool text = mime.isEmpty() || mime.startsWith(QLatin1String("text/")) ||
                      mime == QLatin1String("application/json") || mime == QLatin1String("application/xml") ||
                      mime == QLatin1String("application/javascript") ||
                      mime.endsWith(QLatin1String("+json")) || mime.endsWith(QLatin1String("+xml"));
    if (!text)
        return Bytes;
    QString charset = (Properties._flags & AMQP_BASIC_CONTENT_ENCODING_FLAG)
                          ? TextOf(Properties.content_encoding).trimmed()
                          : QString();
    if (charset.isEmpty()) {
        static const QRegularExpression parameter(QStringLiteral(R"(;\s*charset\s*=\s*"?([^";\s]+))"));
        const QRegularExpressionMatch m = parameter.match(type);
        charset = m.hasMatch() ? m.captured(1) : QStringLiteral("UTF-8");
    }
    // Stateless makes a character cut off at the end of the body an error, rather than something
    // kept for a following call.
    QStringDecoder decoder(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return Bytes;
    // The decoding runs only when the result is turned into a QString, so hasError can be asked
    // only after this assignment.
    QString decoded = decoder.decode(Bytes);
    if (decoder.hasError())
        return Bytes;
    return decoded;
}

// AMQP counts this property in whole seconds, unlike the arrival header with its milliseconds. A
// message without it gives an invalid QDateTime.
QDateTime SentTimeOf(const amqp_basic_properties_t &Properties)
{
    if (!(Properties._flags & AMQP_BASIC_TIMESTAMP_FLAG))
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(qint64(Properties.timestamp), QTimeZone::utc());
}

QDateTime ArrivalOf(const amqp_basic_properties_t &Properties)
{
    const amqp_field_value_t *arrival = Header(Properties, ArrivalHeader);
    const std::optional<qint64> ms = arrival ? IntegerOf(*arrival) : std::nullopt;
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()) : QDateTime();
}

// What went wrong in a call that the broker answered with Reply; empty when it went well.
QString ReplyError(const amqp_rpc_reply_t &Reply)
{
    switch (Reply.reply_type) {
    case AMQP_RESPONSE_NORMAL:
        return QString();
    case AMQP_RESPONSE_NONE:
        return QStringLiteral("the broker gave no answer");
    case AMQP_RESPONSE_LIBRARY_EXCEPTION:
        return QString::fromUtf8(amqp_error_string2(Reply.library_error));
    case AMQP_RESPONSE_SERVER_EXCEPTION:
        // The method's id decides what type decoded points to, so it is checked before each cast.
        // A missing queue, for one, gives a text that starts with "404".
        if (Reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
            const auto *close = static_cast<const amqp_connection_close_t *>(Reply.reply.decoded);
            return QStringLiteral("%1 %2").arg(close->reply_code).arg(TextOf(close->reply_text));
        }
        if (Reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
            const auto *close = static_cast<const amqp_channel_close_t *>(Reply.reply.decoded);
            return QStringLiteral("%1 %2").arg(close->reply_code).arg(TextOf(close->reply_text));
        }
        return QStringLiteral("the broker closed the connection");
    }
    return QStringLiteral("the broker gave an answer of no known kind");
}

// A missing queue makes the broker close the channel, not the connection, so only a channel close
// is looked into for the code.
bool QueueNotFound(const amqp_rpc_reply_t &Reply)
{
    if (Reply.reply_type != AMQP_RESPONSE_SERVER_EXCEPTION || Reply.reply.id != AMQP_CHANNEL_CLOSE_METHOD)
        return false;
    return static_cast<const amqp_channel_close_t *>(Reply.reply.decoded)->reply_code == AMQP_NOT_FOUND;
}

// The broker connection; closing it gives back what its channel took and did not acknowledge.
// A member of its own, so that it is closed also when opening the queue fails half-way.
struct TAmqpLink
{
    TAmqpLink() = default;
    TAmqpLink(const TAmqpLink &) = delete;
    TAmqpLink &operator=(const TAmqpLink &) = delete;
    ~TAmqpLink() { Close(true); }

    // Closes from the inside out: channel, connection, then the memory, which includes the socket.
    // Politely is false after a failure, when the closing exchange would only wait on a broken
    // link. State becomes null at the end, so a second call, such as the destructor's after an
    // explicit Close, does nothing.
    void Close(bool Politely)
    {
        if (!State)
            return;
        if (Politely && ChannelOpen)
            amqp_channel_close(State, QueueChannel, AMQP_REPLY_SUCCESS);
        if (Politely && LoggedOn)
            amqp_connection_close(State, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(State);
        State = nullptr;
    }

    amqp_connection_state_t State = nullptr;
    bool LoggedOn = false;
    // False again once the broker closed the channel (a missing queue does).
    bool ChannelOpen = false;
};

class TAmqpQueue : public TMessageQueue
{
public:
    TAmqpQueue(const QString &Address, const QString &UserName, const QString &Password)
        : FAddress(Address)
    {
        // Parsing comes before anything is allocated or connected, and it refuses an address with
        // a password; the messages below can therefore quote Address as it was given.
        const TQueueAddress address = ParseQueueAddress(Address);
        FQueue = address.Queue.toUtf8();
        FLink.State = amqp_new_connection();
        amqp_connection_state_t connection = FLink.State;
        if (!connection)
            Fail(QStringLiteral("Out of memory while connecting to the queue ") + Address);
        // The socket belongs to the connection from here on and is released by
        // amqp_destroy_connection, so no path below frees it.
        amqp_socket_t *socket =
            address.Tls ? amqp_ssl_socket_new(connection) : amqp_tcp_socket_new(connection);
        if (!socket)
            Fail(QStringLiteral("Out of memory while connecting to the queue ") + Address);
        if (address.Tls) {
            // Both checks must be set before the socket is opened, because the TLS handshake
            // happens during the opening. The first checks the certificate's chain, the second
            // that it was issued for this host.
            amqp_ssl_socket_set_verify_peer(socket, 1);
            amqp_ssl_socket_set_verify_hostname(socket, 1);
            // The file from the environment goes before the system's bundle. With neither, no
            // authorities are loaded here, but the checks above stay switched on.
            QByteArray authorities = qgetenv("FERROLIN_CA_FILE");
            if (authorities.isEmpty() && QFileInfo::exists(QString::fromLatin1(SystemAuthorities)))
                authorities = SystemAuthorities;
            if (!authorities.isEmpty() &&
                amqp_ssl_socket_set_cacert(socket, authorities.constData()) != AMQP_STATUS_OK)
                Fail(QStringLiteral("The certificate authorities of %1 cannot be read")
                         .arg(QString::fromLocal8Bit(authorities)));
        }
        const QString server = QStringLiteral("%1:%2").arg(address.Host).arg(address.Port);
        const timeval connectTimeout{ConnectSeconds, 0};
        const int opened = amqp_socket_open_noblock(socket, address.Host.toUtf8().constData(), address.Port,
                                                    &connectTimeout);
        if (opened != AMQP_STATUS_OK)
            Fail(QStringLiteral("The message broker %1 cannot be reached: %2")
                     .arg(server, QString::fromUtf8(amqp_error_string2(opened))));
        const timeval answerTimeout{AnswerSeconds, 0};
        amqp_set_rpc_timeout(connection, &answerTimeout);
        const QByteArray user =
            (!address.UserName.isEmpty() ? address.UserName
                                         : (!UserName.isEmpty() ? UserName : QStringLiteral("guest")))
                .toUtf8();
        // The password "guest" is filled in only for the user guest; another user with an empty
        // password is sent with an empty one.
        const QByteArray password =
            Password.isEmpty() && user == "guest" ? QByteArray("guest") : Password.toUtf8();
        const amqp_rpc_reply_t login =
            amqp_login(connection, address.VirtualHost.toUtf8().constData(), 0, FrameMax, 0,
                       AMQP_SASL_METHOD_PLAIN, user.constData(), password.constData());
        if (const QString error = ReplyError(login); !error.isEmpty())
            Fail(QStringLiteral("The message broker %1 refused the log-on of %2 to the virtual host %3: %4")
                     .arg(server, QString::fromUtf8(user), address.VirtualHost, error));
        // Set only after a successful log-on, so that closing a link the broker refused does not
        // attempt the connection's closing exchange.
        FLink.LoggedOn = true;
        amqp_channel_open(connection, QueueChannel);
        if (const QString error = ReplyError(amqp_get_rpc_reply(connection)); !error.isEmpty())
            Fail(QStringLiteral("The message broker %1 opened no channel: %2").arg(server, error));
        FLink.ChannelOpen = true;
        // A passive declare only asks whether the queue is there.
        amqp_queue_declare(connection, QueueChannel, AmqpBytes(FQueue), 1, 0, 0, 0, amqp_empty_table);
        const amqp_rpc_reply_t declared = amqp_get_rpc_reply(connection);
        // This must be settled before the Fail calls below: they unwind through the link's
        // destructor, which would otherwise try to close a channel that the broker has already
        // closed.
        FLink.ChannelOpen = declared.reply_type == AMQP_RESPONSE_NORMAL;
        if (QueueNotFound(declared))
            Fail(QStringLiteral("Can't get access to queue:") + Address);
        if (const QString error = ReplyError(declared); !error.isEmpty())
            Fail(QStringLiteral("Can't get access to queue:") + Address + QStringLiteral(" (") + error +
                 QLatin1Char(')'));
    }

    // Looks at the queue at least once, even with a TimeoutMs of 0, and returns nothing when the
    // time runs out on an empty queue. The message stays unacknowledged, so it goes back to the
    // queue if the link closes before Acknowledge has been called with its Tag.
    std::optional<TQueueMessage> Take(int TimeoutMs) override
    {
        if (!FLink.State)
            Fail(QStringLiteral("The queue %1 is closed").arg(FAddress));
        const QDeadlineTimer deadline(TimeoutMs);
        for (;;) {
            const amqp_rpc_reply_t got = amqp_basic_get(FLink.State, QueueChannel, AmqpBytes(FQueue), 0);
            if (const QString error = ReplyError(got); !error.isEmpty())
                Lost(error);
            if (got.reply.id == AMQP_BASIC_GET_OK_METHOD) {
                // The tag is copied out before Read is called, since reading on and releasing
                // buffers may overwrite the decoded reply.
                const uint64_t tag =
                    static_cast<const amqp_basic_get_ok_t *>(got.reply.decoded)->delivery_tag;
                TQueueMessage message = Read();
                message.Tag = tag;
                return message;
            }
            // Each look leaves its reply in the connection's buffers; without this a long wait
            // would let them grow.
            amqp_maybe_release_buffers(FLink.State);
            if (deadline.hasExpired())
                return std::nullopt;
            // The last pause is cut to the time left: with 50 ms and an immediate broker, the
            // looks come at about 0, 20, 40 and 50 ms.
            QThread::msleep(ulong(std::min<qint64>(EmptyQueuePauseMs, deadline.remainingTime())));
        }
    }

    // With Multiple, every message taken up to and including Tag is acknowledged. True means only
    // that the receipt was handed to the connection, as AMQP has no answer to it; call Confirm to
    // learn whether the broker took it. A failed send closes the link, and later calls return
    // false at once.
    bool Acknowledge(quint64 Tag, bool Multiple) override
    {
        if (!FLink.State || !FLink.ChannelOpen)
            return false;
        if (amqp_basic_ack(FLink.State, QueueChannel, Tag, Multiple ? 1 : 0) == AMQP_STATUS_OK)
            return true;
        FLink.Close(false);
        return false;
    }

    QString Confirm() override
    {
        if (!FLink.State || !FLink.ChannelOpen)
            return QStringLiteral("the connection to the broker is closed");
        // A request the broker answers on the same channel, after every frame sent before it.
        amqp_basic_qos(FLink.State, QueueChannel, 0, 0, 0);
        // If the broker refused an earlier receipt, for example one with an unknown tag, it closed
        // the channel, and that error arrives here in place of the answer. The link is then
        // closed, since its channel can no longer be used.
        const QString error = ReplyError(amqp_get_rpc_reply(FLink.State));
        if (!error.isEmpty())
            FLink.Close(false);
        return error;
    }

    void Close() override { FLink.Close(true); }

private:
    // Ends a failed Take: the link is dropped without the closing exchange before the exception
    // leaves, so the next Take reports a closed queue.
    [[noreturn]] void Lost(const QString &Error)
    {
        FLink.Close(false);
        Fail(QStringLiteral("The queue %1 cannot be read: %2").arg(FAddress, Error));
    }

    // Must follow a successful get directly, because the message's properties and body arrive as
    // the next frames on the channel. It leaves Tag to Take, which has it from the get's own
    // reply.
    TQueueMessage Read()
    {
        amqp_message_t message;
        const amqp_rpc_reply_t read = amqp_read_message(FLink.State, QueueChannel, &message, 0);
        if (const QString error = ReplyError(read); !error.isEmpty())
            Lost(error);
        TQueueMessage taken;
        const amqp_basic_properties_t &p = message.properties;
        taken.Label = LabelOf(p);
        taken.Body = BodyOf(p, BytesOf(message.body));
        taken.Priority = (p._flags & AMQP_BASIC_PRIORITY_FLAG) ? p.priority : 0;
        taken.SentTime = SentTimeOf(p);
        taken.ArrivedTime = ArrivalOf(p);
        // Everything taken from the message has been copied by now; p and the byte strings in it
        // are dangling after this line.
        amqp_destroy_message(&message);
        amqp_maybe_release_buffers(FLink.State);
        return taken;
    }

    QString FAddress;
    QByteArray FQueue;
    TAmqpLink FLink;
};

} // namespace

TQueueAddress ParseQueueAddress(const QString &Address)
{
    const QString shown = ShownAddress(Address);
    const QUrl url(Address.trimmed(), QUrl::StrictMode);
    TQueueAddress address;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("amqp") && scheme != QLatin1String("amqps")))
        Fail(QStringLiteral("The queue %1 is no AMQP queue address (%2)").arg(shown, AddressForm));
    if (!url.password().isEmpty())
        Fail(QStringLiteral("The queue address %1 holds a password: give it in the password field instead")
                 .arg(shown));
    address.Tls = scheme == QLatin1String("amqps");
    address.UserName = url.userName(QUrl::FullyDecoded);
    address.Host = url.host(QUrl::FullyDecoded);
    address.Port = url.port(address.Tls ? 5671 : 5672);
    if (address.Host.isEmpty())
        Fail(QStringLiteral("The queue address %1 names no host (%2)").arg(shown, AddressForm));
    // The path is split while still percent-encoded, so that an encoded slash stays inside its
    // name: "/sales%2Feu/orders" gives the virtual host "sales/eu" and the queue "orders".
    // Decoding first would yield three parts and a refusal.
    QStringList parts = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (!parts.isEmpty() && parts.front().isEmpty())
        parts.removeFirst();
    if (parts.isEmpty() || parts.size() > 2 || parts.back().isEmpty())
        Fail(QStringLiteral("The queue address %1 names no queue (%2)").arg(shown, AddressForm));
    address.Queue = QUrl::fromPercentEncoding(parts.back().toUtf8());
    address.VirtualHost = parts.size() == 2 && !parts.front().isEmpty()
                              ? QUrl::fromPercentEncoding(parts.front().toUtf8())
                              : QStringLiteral("/");
    return address;
}

// All the connecting happens in the constructor, so the caller gets either an opened queue or an
// exception, never null.
std::unique_ptr<TMessageQueue> OpenMessageQueue(const QString &Address, const QString &UserName,
                                                const QString &Password)
{
    return std::make_unique<TAmqpQueue>(Address, UserName, Password);
}

} // namespace ferrolin
