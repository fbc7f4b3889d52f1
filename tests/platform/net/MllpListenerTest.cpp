#include "platform/net/MllpListener.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Serves the listener on a thread: answers every message with "ACK:" and its text, or "TOO BIG"
// for a refused one, and keeps what it took.
class TServedListener
{
public:
    explicit TServedListener(qint64 MaxFrame, const QString &Address = QStringLiteral("127.0.0.1"),
                             std::chrono::milliseconds IdleTimeOut = std::chrono::seconds(60))
    {
        Listener.Start(Address, 0, MaxFrame, IdleTimeOut);
        FServer = std::thread([this] {
            while (!FStop) {
                auto exchange = Listener.Take(std::chrono::milliseconds(20));
                if (!exchange)
                    continue;
                Taken.push_back(exchange->Request);
                Listener.Answer(exchange, exchange->Request.Refused ? QByteArray("TOO BIG")
                                                                    : "ACK:" + exchange->Request.Data);
            }
        });
    }
    ~TServedListener()
    {
        FStop = true;
        FServer.join();
        Listener.Stop();
    }

    TMllpListener Listener;
    std::vector<TMllpMessage> Taken;

private:
    std::atomic<bool> FStop{false};
    std::thread FServer;
};

} // namespace

TEST(MllpListener, FramesStrayBytesAndAnOversizedMessage)
{
    TServedListener served(16384);
    TTestClient client(served.Listener.BoundPort());
    ASSERT_TRUE(client.Connected());
    const QByteArray big(20000, 'x');
    // Stray bytes, a message with a lone 0x1C and a lone 0x0D, one over the limit, one more; the
    // end sequence of the last one arrives split over two sends.
    client.Send("noise\x0b"
                "MSH|a\x1c"
                "b\rc\x1c\r"
                "\x0b" +
                big +
                "\x1c\r"
                "\x0bMSH|last\x1c");
    client.Send("\r");
    const QByteArray replies = client.ReadUntil("ACK:MSH|last\x1c\r");
    EXPECT_EQ(replies, QByteArray("\x0b"
                                  "ACK:MSH|a\x1c"
                                  "b\rc\x1c\r"
                                  "\x0bTOO BIG\x1c\r"
                                  "\x0b"
                                  "ACK:MSH|last\x1c\r"));
    ASSERT_EQ(served.Taken.size(), 3u);
    EXPECT_TRUE(served.Taken[1].Refused);
    EXPECT_EQ(served.Taken[1].Size, 20000);
    EXPECT_LE(served.Taken[1].Data.size(), 16384);
    EXPECT_FALSE(served.Taken[2].Refused);
}

TEST(MllpListener, DroppedMessagesGetNoAnswerAndStopEndsIdleConnections)
{
    TServedListener served(16384);
    TTestClient client(served.Listener.BoundPort());
    ASSERT_TRUE(client.Connected());
    served.Listener.DropMessages = true;
    client.Send("\x0bMSH|one\x1c\r");
    EXPECT_TRUE(client.ReadUntil("\r", 300).isEmpty());
    served.Listener.Stop();
    // The listener closed the idle connection.
    EXPECT_TRUE(client.ReadAll().isEmpty());
    EXPECT_TRUE(served.Taken.empty());
}

TEST(MllpListener, WithoutAnAddressEveryLocalAddressIsBound)
{
    TServedListener served(16384, QString());
    for (const uint32_t address : {uint32_t(INADDR_LOOPBACK), uint32_t(INADDR_LOOPBACK + 1)}) {
        TTestClient client(served.Listener.BoundPort(), address);
        ASSERT_TRUE(client.Connected());
        client.Send("\x0bMSH|x\x1c\r");
        EXPECT_EQ(client.ReadUntil("\x1c\r"), QByteArray("\x0b"
                                                         "ACK:MSH|x\x1c\r"));
    }
}

// A sender that goes silent loses its connection after the idle time-out, its messages answered;
// one that never sends anything too. Each waits far longer than the time-out, which is long enough
// for a client under load to send its message after connecting.
TEST(MllpListener, ASilentConnectionIsClosedAfterTheIdleTimeOut)
{
    TServedListener served(16384, QStringLiteral("127.0.0.1"), std::chrono::milliseconds(2000));
    TTestClient sender(served.Listener.BoundPort());
    TTestClient silent(served.Listener.BoundPort());
    ASSERT_TRUE(sender.Connected());
    ASSERT_TRUE(silent.Connected());
    sender.Send("\x0bMSH|one\x1c\r");
    EXPECT_EQ(sender.ReadUntil("\x1c\r"), QByteArray("\x0b"
                                                     "ACK:MSH|one\x1c\r"));
    EXPECT_TRUE(sender.ClosedByPeer(30000));
    EXPECT_TRUE(silent.ClosedByPeer(30000));
    ASSERT_EQ(served.Taken.size(), 1u);
    // The listener itself goes on.
    TTestClient next(served.Listener.BoundPort());
    next.Send("\x0bMSH|two\x1c\r");
    EXPECT_EQ(next.ReadUntil("\x1c\r"), QByteArray("\x0b"
                                                   "ACK:MSH|two\x1c\r"));
}
