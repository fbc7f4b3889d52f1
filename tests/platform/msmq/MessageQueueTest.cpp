// The queue layer against the test broker (RabbitMQ from tests/servers): addresses, what a message
// becomes, messages given back when they were not acknowledged, and the failures a user meets.

#include "platform/msmq/MessageQueue.h"

#include "foundation/ZelException.h"
#include "support/TestBroker.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

QString FailureOf(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (const EZelError &error) {
        return error.message();
    }
    return QString();
}

TEST(QueueAddress, PartsAndRefusals)
{
    const struct
    {
        const char *Address;
        bool Tls;
        const char *User;
        const char *Host;
        int Port;
        const char *VirtualHost;
        const char *Queue;
    } good[] = {
        {"amqp://broker/orders", false, "", "broker", 5672, "/", "orders"},
        {"amqps://app@broker.example:5000/%2F/orders", true, "app", "broker.example", 5000, "/", "orders"},
        {"AMQP://broker/sales/in%2Fbox", false, "", "broker", 5672, "sales", "in/box"},
        {"amqp://[::1]:5673//orders", false, "", "::1", 5673, "/", "orders"},
    };
    for (const auto &c : good) {
        const TQueueAddress a = ParseQueueAddress(QString::fromLatin1(c.Address));
        EXPECT_EQ(a.Tls, c.Tls) << c.Address;
        EXPECT_EQ(a.UserName, c.User) << c.Address;
        EXPECT_EQ(a.Host, c.Host) << c.Address;
        EXPECT_EQ(a.Port, c.Port) << c.Address;
        EXPECT_EQ(a.VirtualHost, c.VirtualHost) << c.Address;
        EXPECT_EQ(a.Queue, c.Queue) << c.Address;
    }

    const struct
    {
        const char *Address;
        const char *Error;
    } bad[] = {
        {"DIRECT=OS:host\\private$\\orders",
         "The queue DIRECT=OS:host\\private$\\orders is no AMQP queue address (amqp://[USER@]HOST[:PORT]/"
         "[VHOST/]QUEUE or amqps://...)"},
        {"http://broker/orders", "is no AMQP queue address"},
        {"amqp://app:s3cret@broker/orders", "The queue address amqp://app:***@broker/orders holds a "
                                            "password: give it in the password field instead"},
        {"amqp://broker/", "names no queue"},
        {"amqp://broker/a/b/c", "names no queue"},
        {"amqp:///orders", "names no host"},
    };
    for (const auto &c : bad) {
        const QString error = FailureOf([&] { ParseQueueAddress(QString::fromLatin1(c.Address)); });
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.Error))) << c.Address << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << error.toStdString();
    }
}

class BrokerQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_SERVER(server, brokerServer());
        Server = server;
        Broker.emplace(*Server);
    }

    std::unique_ptr<TMessageQueue> Open(const QString &Address) const
    {
        return OpenMessageQueue(Address, QString(), Server->password);
    }

    std::optional<ServerInfo> Server;
    std::optional<TTestBroker> Broker;
};

TEST_F(BrokerQueue, MessagesBecomeLabelBodyPriorityAndTimes)
{
    const QString address = Broker->NewQueue(QStringLiteral("properties"));
    const qint64 sent = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 1), QTimeZone::utc()).toSecsSinceEpoch();
    // What each message is sent as, and the body it is taken with.
    const struct
    {
        TTestMessage Message;
        QVariant Body;
        const char *Label;
    } cases[] = {
        {{.Body = "Grüße",
          .Type = "order",
          .ContentType = "text/plain; charset=utf-8",
          .Priority = 7,
          .Timestamp = sent,
          .ArrivalMs = sent * 1000 + 250},
         QStringLiteral("Grüße"),
         "order"},
        {{.Body = "{\"a\":1}", .LabelHeader = "from header", .ContentType = "application/json"},
         QStringLiteral("{\"a\":1}"),
         "from header"},
        {{.Body = "caf\xE9", .ContentEncoding = "ISO-8859-1"}, QStringLiteral("café"), ""},
        {{.Body = "caf\xE9", .ContentType = "text/plain; charset=\"windows-1252\""},
         QStringLiteral("café"),
         ""},
        // Not valid UTF-8, compressed, or no text by its type: the bytes as they came.
        {{.Body = "\xFF\xFE"}, QByteArray("\xFF\xFE"), ""},
        {{.Body = "\x1F\x8B", .ContentType = "text/plain", .ContentEncoding = "gzip"},
         QByteArray("\x1F\x8B"),
         ""},
        {{.Body = "abc", .ContentType = "application/octet-stream"}, QByteArray("abc"), ""},
        {{.Body = ""}, QString(""), ""},
    };
    for (const auto &c : cases)
        Broker->Put(address, c.Message);
    ASSERT_EQ(Broker->Waiting(address, int(std::size(cases))), int(std::size(cases)));

    std::unique_ptr<TMessageQueue> queue = Open(address);
    for (const auto &c : cases) {
        const std::optional<TQueueMessage> m = queue->Take(1000);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->Body, c.Body) << c.Message.Body.toHex().toStdString();
        EXPECT_EQ(m->Body.typeId(), c.Body.typeId()) << c.Message.Body.toHex().toStdString();
        EXPECT_EQ(m->Label, QString::fromUtf8(c.Label));
        EXPECT_TRUE(queue->Acknowledge(m->Tag, false));
    }
    EXPECT_FALSE(queue->Take(1000).has_value()) << "an empty queue gave a message";
    queue->Close();
    EXPECT_EQ(Broker->Waiting(address, 0), 0);

    // Priority and times of the first message; a message without them has priority 0 and no times.
    Broker->Put(address, cases[0].Message);
    Broker->Put(address, {.Body = "plain"});
    queue = Open(address);
    const std::optional<TQueueMessage> full = queue->Take(1000);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->Priority, 7);
    EXPECT_EQ(full->SentTime, QDateTime(QDate(2024, 3, 1), QTime(10, 0, 1), QTimeZone::utc()));
    EXPECT_EQ(full->ArrivedTime, QDateTime(QDate(2024, 3, 1), QTime(10, 0, 1, 250), QTimeZone::utc()));
    queue->Acknowledge(full->Tag, false);
    const std::optional<TQueueMessage> bare = queue->Take(1000);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->Priority, 0);
    EXPECT_FALSE(bare->SentTime.isValid());
    EXPECT_FALSE(bare->ArrivedTime.isValid());
}

TEST_F(BrokerQueue, MessagesTakenAndNotAcknowledgedGoBack)
{
    const QString address = Broker->NewQueue(QStringLiteral("giveback"));
    Broker->Fill(address, 6);
    {
        std::unique_ptr<TMessageQueue> queue = Open(address);
        std::vector<TQueueMessage> taken;
        for (int n = 1; n <= 5; ++n) {
            taken.push_back(*queue->Take(1000));
            ASSERT_EQ(taken.back().Label, QStringLiteral("order %1").arg(n));
        }
        EXPECT_LT(taken[0].Tag, taken[1].Tag);
        // Held and not acknowledged: the next take gives the message after it. One alone, then
        // the messages up to the fourth that are still held.
        ASSERT_TRUE(queue->Acknowledge(taken[1].Tag, false));
        ASSERT_TRUE(queue->Acknowledge(taken[3].Tag, true));
        EXPECT_EQ(queue->Confirm(), QString());
        EXPECT_EQ(Broker->Waiting(address, 1), 1);
        // Dropped without a close, as a failed run drops it.
    }
    EXPECT_EQ(Broker->Waiting(address, 2), 2);
    std::unique_ptr<TMessageQueue> queue = Open(address);
    QStringList labels;
    while (std::optional<TQueueMessage> m = queue->Take(1000)) {
        labels << m->Label;
        queue->Acknowledge(m->Tag, false);
    }
    EXPECT_EQ(labels, (QStringList{"order 5", "order 6"}));
}

// The broker closes the channel when it refuses an acknowledgement (an unknown delivery, as its
// time limit on unacknowledged ones does too): Confirm tells, and what the channel held goes back.
TEST_F(BrokerQueue, ConfirmTellsWhenTheBrokerTookItsMessagesBack)
{
    const QString address = Broker->NewQueue(QStringLiteral("confirm"));
    Broker->Fill(address, 2);
    std::unique_ptr<TMessageQueue> queue = Open(address);
    const std::optional<TQueueMessage> first = queue->Take(1000);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(queue->Acknowledge(first->Tag + 1000, false));
    const QString refused = queue->Confirm();
    EXPECT_TRUE(refused.startsWith(QStringLiteral("406 PRECONDITION_FAILED"))) << refused.toStdString();
    EXPECT_FALSE(queue->Acknowledge(first->Tag, false));
    EXPECT_EQ(queue->Confirm(), QStringLiteral("the connection to the broker is closed"));
    queue->Close();
    EXPECT_EQ(Broker->Waiting(address, 2), 2);
}

TEST_F(BrokerQueue, FailuresNameTheQueueOrTheBrokerAndNeverThePassword)
{
    const QString missing = Broker->AddressOf(QStringLiteral("no-such-queue"));
    EXPECT_EQ(FailureOf([&] { Open(missing); }), QStringLiteral("Can't get access to queue:") + missing);

    const QString address = Broker->NewQueue(QStringLiteral("failures"));
    const QString refused =
        FailureOf([&] { OpenMessageQueue(address, QString(), QStringLiteral("wrong-s3cret")); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("The message broker 127.0.0.1:%1 refused the log-on of %2")
                                       .arg(Server->port)
                                       .arg(Server->user)))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("s3cret")));

    const QString noVhost = FailureOf([&] {
        Open(QStringLiteral("amqp://%1@127.0.0.1:%2/elsewhere/q").arg(Server->user).arg(Server->port));
    });
    EXPECT_TRUE(noVhost.contains(QStringLiteral("to the virtual host elsewhere"))) << noVhost.toStdString();

    // A port that answers, but not in plain AMQP: the broker's TLS port.
    const std::optional<ServerInfo> tls = serverFacts(QStringLiteral("rabbitmq-tls"));
    ASSERT_TRUE(tls.has_value());
    const QString notAmqp =
        FailureOf([&] { Open(QStringLiteral("amqp://%1@127.0.0.1:%2/q").arg(Server->user).arg(tls->port)); });
    EXPECT_FALSE(notAmqp.isEmpty());
}

TEST_F(BrokerQueue, TlsChecksTheBrokersCertificate)
{
    const std::optional<ServerInfo> tls = serverFacts(QStringLiteral("rabbitmq-tls"));
    ASSERT_TRUE(tls.has_value());
    const QString plain = Broker->NewQueue(QStringLiteral("tls"));
    Broker->Fill(plain, 1);
    const QString queue = plain.section(QLatin1Char('/'), -1);
    const QString address =
        QStringLiteral("amqps://%1@localhost:%2/%3").arg(Server->user).arg(tls->port).arg(queue);

    qputenv("FERROLIN_CA_FILE", testCaFile().toUtf8());
    std::unique_ptr<TMessageQueue> trusted = Open(address);
    const std::optional<TQueueMessage> m = trusted->Take(1000);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->Body, QStringLiteral("body 1"));
    trusted->Close();

    // The system's authorities do not know the test authority.
    qunsetenv("FERROLIN_CA_FILE");
    const QString refused = FailureOf([&] { Open(address); });
    EXPECT_TRUE(refused.startsWith(
        QStringLiteral("The message broker localhost:%1 cannot be reached").arg(tls->port)))
        << refused.toStdString();
    EXPECT_EQ(Broker->Waiting(plain, 1), 1);
}

} // namespace
