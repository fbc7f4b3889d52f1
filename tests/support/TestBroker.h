#pragma once

// The test's side of the test broker (RabbitMQ, tests/servers/rabbitmq-start.sh): queues of the
// test's own, messages put into them with the properties a test gives, and the messages still
// waiting counted. Speaks AMQP through rabbitmq-c, as a sending application would.

#include "QStringPrinter.h"
#include "TestServers.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <amqp.h>
#include <amqp_tcp_socket.h>

#include <gtest/gtest.h>

#include <optional>

namespace ferrolin::test {

inline std::optional<ServerInfo> brokerServer()
{
    return serverFacts(QStringLiteral("rabbitmq"));
}

struct TTestMessage
{
    QByteArray Body = {};
    QByteArray Type = {};
    QByteArray LabelHeader = {};
    QByteArray ContentType = {};
    QByteArray ContentEncoding = {};
    // -1: the property is not set.
    int Priority = -1;
    qint64 Timestamp = -1;
    qint64 ArrivalMs = -1;
};

class TTestBroker
{
public:
    explicit TTestBroker(const ServerInfo &Server)
        : FServer(Server)
    {
        FConnection = amqp_new_connection();
        amqp_socket_t *socket = amqp_tcp_socket_new(FConnection);
        EXPECT_EQ(amqp_socket_open(socket, Server.host.toUtf8().constData(), Server.port), AMQP_STATUS_OK);
        Check(amqp_login(FConnection, "/", 0, 131072, 0, AMQP_SASL_METHOD_PLAIN,
                         Server.user.toUtf8().constData(), Server.password.toUtf8().constData()));
        amqp_channel_open(FConnection, 1);
        Check(amqp_get_rpc_reply(FConnection));
        // The broker confirms each message once its queue holds it.
        amqp_confirm_select(FConnection, 1);
        Check(amqp_get_rpc_reply(FConnection));
    }
    TTestBroker(const TTestBroker &) = delete;
    TTestBroker &operator=(const TTestBroker &) = delete;

    ~TTestBroker()
    {
        for (const QByteArray &queue : FQueues) {
            amqp_queue_delete(FConnection, 1, Bytes(queue), 0, 0);
            amqp_get_rpc_reply(FConnection);
        }
        amqp_channel_close(FConnection, 1, AMQP_REPLY_SUCCESS);
        amqp_connection_close(FConnection, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(FConnection);
    }

    // A new empty queue of this test (its name made unique per process), deleted at the end;
    // returns its address as the queue source takes it (the password goes apart).
    QString NewQueue(const QString &Name)
    {
        const QByteArray queue =
            QStringLiteral("%1-%2").arg(Name).arg(QCoreApplication::applicationPid()).toUtf8();
        amqp_queue_delete(FConnection, 1, Bytes(queue), 0, 0);
        Check(amqp_get_rpc_reply(FConnection));
        // Priorities 0 to 9 are kept, as a broker set up for them keeps them.
        amqp_table_entry_t priority;
        priority.key = amqp_cstring_bytes("x-max-priority");
        priority.value.kind = AMQP_FIELD_KIND_I32;
        priority.value.value.i32 = 9;
        const amqp_table_t arguments{1, &priority};
        amqp_queue_declare(FConnection, 1, Bytes(queue), 0, 0, 0, 0, arguments);
        Check(amqp_get_rpc_reply(FConnection));
        FQueues.push_back(queue);
        return AddressOf(QString::fromUtf8(queue));
    }

    QString AddressOf(const QString &Queue) const
    {
        // "%2F": the default virtual host "/".
        return QStringLiteral("amqp://%1@%2:%3/").arg(FServer.user, FServer.host).arg(FServer.port) +
               QStringLiteral("%2F/") + QString::fromLatin1(QUrl::toPercentEncoding(Queue));
    }

    void Put(const QString &Address, const TTestMessage &Message)
    {
        amqp_basic_properties_t p{};
        std::vector<amqp_table_entry_t> headers;
        if (!Message.Type.isEmpty())
            Set(p, AMQP_BASIC_TYPE_FLAG, p.type, Message.Type);
        if (!Message.ContentType.isEmpty())
            Set(p, AMQP_BASIC_CONTENT_TYPE_FLAG, p.content_type, Message.ContentType);
        if (!Message.ContentEncoding.isEmpty())
            Set(p, AMQP_BASIC_CONTENT_ENCODING_FLAG, p.content_encoding, Message.ContentEncoding);
        if (Message.Priority >= 0) {
            p._flags |= AMQP_BASIC_PRIORITY_FLAG;
            p.priority = uint8_t(Message.Priority);
        }
        if (Message.Timestamp >= 0) {
            p._flags |= AMQP_BASIC_TIMESTAMP_FLAG;
            p.timestamp = uint64_t(Message.Timestamp);
        }
        if (!Message.LabelHeader.isEmpty()) {
            amqp_table_entry_t label;
            label.key = amqp_cstring_bytes("label");
            label.value.kind = AMQP_FIELD_KIND_UTF8;
            label.value.value.bytes = Bytes(Message.LabelHeader);
            headers.push_back(label);
        }
        if (Message.ArrivalMs >= 0) {
            amqp_table_entry_t arrival;
            arrival.key = amqp_cstring_bytes("timestamp_in_ms");
            arrival.value.kind = AMQP_FIELD_KIND_I64;
            arrival.value.value.i64 = Message.ArrivalMs;
            headers.push_back(arrival);
        }
        if (!headers.empty()) {
            p._flags |= AMQP_BASIC_HEADERS_FLAG;
            p.headers = amqp_table_t{int(headers.size()), headers.data()};
        }
        EXPECT_EQ(amqp_basic_publish(FConnection, 1, amqp_empty_bytes, Bytes(QueueOf(Address)), 0, 0, &p,
                                     Bytes(Message.Body)),
                  AMQP_STATUS_OK);
        amqp_frame_t confirm;
        ASSERT_EQ(amqp_simple_wait_frame(FConnection, &confirm), AMQP_STATUS_OK);
        EXPECT_EQ(confirm.payload.method.id, AMQP_BASIC_ACK_METHOD)
            << "the test broker did not take a message";
    }

    // Plain text messages "body 1" to "body Count", labelled "order 1" to "order Count".
    void Fill(const QString &Address, int Count)
    {
        for (int n = 1; n <= Count; ++n)
            Put(Address, {.Body = QStringLiteral("body %1").arg(n).toUtf8(),
                          .Type = QStringLiteral("order %1").arg(n).toUtf8()});
    }

    // The messages waiting in the queue (not those a reader holds). The broker's count follows
    // a reader's acknowledgements and give-backs a moment later: this waits up to ten seconds for
    // it to come to Expected, and returns the count it saw last.
    int Waiting(const QString &Address, int Expected)
    {
        int count = -1;
        for (int i = 0; i < 200; ++i) {
            amqp_queue_declare_ok_t *ok =
                amqp_queue_declare(FConnection, 1, Bytes(QueueOf(Address)), 1, 0, 0, 0, amqp_empty_table);
            Check(amqp_get_rpc_reply(FConnection));
            count = ok ? int(ok->message_count) : -1;
            if (count == Expected)
                break;
            QThread::msleep(50);
        }
        return count;
    }

private:
    static amqp_bytes_t Bytes(const QByteArray &Value)
    {
        return amqp_bytes_t{size_t(Value.size()), const_cast<char *>(Value.constData())};
    }
    static void Set(amqp_basic_properties_t &P, amqp_flags_t Flag, amqp_bytes_t &Field,
                    const QByteArray &Value)
    {
        P._flags |= Flag;
        Field = Bytes(Value);
    }
    static QByteArray QueueOf(const QString &Address)
    {
        return QUrl::fromPercentEncoding(Address.section(QLatin1Char('/'), -1).toUtf8()).toUtf8();
    }
    static void Check(const amqp_rpc_reply_t &Reply)
    {
        EXPECT_EQ(Reply.reply_type, AMQP_RESPONSE_NORMAL) << "the test broker refused a step";
    }

    ServerInfo FServer;
    amqp_connection_state_t FConnection = nullptr;
    std::vector<QByteArray> FQueues;
};

} // namespace ferrolin::test
