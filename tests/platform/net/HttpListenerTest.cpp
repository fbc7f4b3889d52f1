/*
 * Runs real HTTP exchanges over loopback sockets and compares the raw answers of THttpListener
 * byte by byte. A serving thread plays the application: it takes complete requests, records them
 * and answers 200, while the refusals 400, 405, 408, 413 and 503 come from the listener without
 * the request reaching that thread. The tests therefore check both the status the client sees and
 * what was recorded. They look at the record after the client has its answer, because the request
 * is stored before the answer is given.
 */
#include "platform/net/HttpListener.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Serves the listener on a thread, answering 200 "Success" and keeping each request.
class TServedHttp
{
public:
    explicit TServedHttp(THttpListener::TLimits Limits = {})
    {
        // Port 0 lets the system pick a free port, so clients have to ask BoundPort() for the real
        // one.
        Listener.Start(QString(), 0, Limits);
        FServer = std::thread([this] {
            while (!FStop) {
                // The short wait bounds how long the destructor blocks in join: FStop is looked at
                // again after every empty Take.
                auto exchange = Listener.Take(std::chrono::milliseconds(20));
                if (!exchange)
                    continue;
                // Stored before answering, so a client that has read its 200 finds the request
                // already counted.
                Taken.push_back(exchange->Request);
                Listener.Answer(exchange, THttpServerAnswer{200, "Success"});
            }
        });
    }
    ~TServedHttp()
    {
        // The thread is ended before the listener is stopped, so no Take or Answer of this loop
        // runs during Stop. Without the flag set first, join would wait forever.
        FStop = true;
        FServer.join();
        Listener.Stop();
    }

    // One connection per request. ReadAll returns when the listener closes the connection, or
    // after five seconds without data if it stays open.
    QByteArray Exchange(const QByteArray &Request)
    {
        TTestClient client(Listener.BoundPort());
        EXPECT_TRUE(client.Connected());
        client.Send(Request);
        return client.ReadAll();
    }

    THttpListener Listener;
    std::vector<THttpServerRequest> Taken;

private:
    // Atomic because the test's thread sets it while the serving thread reads it.
    std::atomic<bool> FStop{false};
    std::thread FServer;
};

// An empty answer gives an empty line, which matches no expected status.
QByteArray statusLine(const QByteArray &Answer)
{
    return Answer.left(Answer.indexOf("\r\n"));
}

} // namespace

TEST(HttpListener, RequestsAndTheirAnswers)
{
    // At most 1000 bytes of body, so the declared 1001 of "/big" is the smallest length over the
    // limit.
    TServedHttp served(THttpListener::TLimits{1000, std::chrono::milliseconds(5000)});
    const QByteArray multipart = "--b1\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b1--\r\n";
    // The rows answered 200 cover a query string, a multipart form and a chunked body. The refused
    // ones have a method that is not allowed, too large a length, a multipart type without a
    // boundary, a body whose closing marker comes before any part, and a malformed request line.
    // "/big" sends no body at all, so its 413 has to come from the declared length alone.
    const struct
    {
        QByteArray Request;
        const char *Status;
        bool Taken;
    } cases[] = {
        {"GET /orders?id=7&x=%20 HTTP/1.1\r\nHost: example.org\r\n\r\n", "HTTP/1.1 200 Success", true},
        {"POST /up HTTP/1.1\r\nHost: h\r\nContent-Type: multipart/form-data; "
         "boundary=b1\r\nContent-Length: " +
             QByteArray::number(multipart.size()) + "\r\n\r\n" + multipart,
         "HTTP/1.1 200 Success", true},
        {"POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Type: "
         "text/xml\r\n\r\n3\r\n<a>\r\n4\r\n</a>\r\n0\r\n\r\n",
         "HTTP/1.1 200 Success", true},
        {"PUT /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
        {"POST /big HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", "HTTP/1.1 413 Payload Too Large", false},
        {"POST /m HTTP/1.1\r\nContent-Type: multipart/form-data\r\nContent-Length: 4\r\n\r\nbody",
         "HTTP/1.1 400 Bad Request", false},
        {"POST /m HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=q\r\nContent-Length: "
         "7\r\n\r\n--q--\r\n",
         "HTTP/1.1 400 Bad Request", false},
        {"garbage\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
    };
    // Grows only on rows marked Taken; after a refused row an unchanged size shows that the
    // request stayed inside the listener.
    size_t taken = 0;
    for (const auto &c : cases) {
        const QByteArray answer = served.Exchange(c.Request);
        EXPECT_EQ(statusLine(answer), QByteArray(c.Status)) << c.Request.constData();
        EXPECT_TRUE(answer.contains("\r\nConnection: close\r\n")) << c.Request.constData();
        // Ending on the blank line after a zero length also proves that no body follows, for
        // successes and refusals alike.
        EXPECT_TRUE(answer.endsWith("\r\nContent-Length: 0\r\n\r\n")) << c.Request.constData();
        taken += c.Taken ? 1 : 0;
        EXPECT_EQ(served.Taken.size(), taken) << c.Request.constData();
    }
    ASSERT_EQ(served.Taken.size(), 3u);
    // The target is kept as sent: the query stays attached and %20 is not decoded.
    EXPECT_EQ(served.Taken[0].Target, QByteArray("/orders?id=7&x=%20"));
    // Sent as "Host", so the lookup ignores case.
    EXPECT_EQ(served.Taken[0].Header("host"), QByteArray("example.org"));
    EXPECT_TRUE(served.Taken[1].IsMultipart);
    ASSERT_EQ(served.Taken[1].Parts.size(), 1u);
    EXPECT_EQ(served.Taken[1].Parts[0].Content, QByteArray("1"));
    // The chunks of 3 and 4 bytes are joined, with their size lines removed.
    EXPECT_EQ(served.Taken[2].Body, QByteArray("<a></a>"));
    // Without an address only 127.0.0.1 is bound, not the other local addresses.
    EXPECT_FALSE(TTestClient(served.Listener.BoundPort(), INADDR_LOOPBACK + 1).Connected());
}

TEST(HttpListener, ARequestThatDoesNotArriveInTimeIsAnswered408)
{
    TServedHttp served(THttpListener::TLimits{1000, std::chrono::milliseconds(200)});
    TTestClient client(served.Listener.BoundPort());
    // Ten bytes are declared and three sent, so the listener waits for the other seven until the
    // 200 ms are over.
    client.Send("POST /slow HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_EQ(statusLine(client.ReadAll()), QByteArray("HTTP/1.1 408 Request Timeout"));
    EXPECT_TRUE(served.Taken.empty());
}

// Connections are counted as they are accepted: past the cap a connection is answered 503 and its
// request is not taken; one that ends makes room for the next.
TEST(HttpListener, ConnectionsPastTheCapAreAnswered503)
{
    // Two connections at most. The read time-out of 30 seconds is long so that the two unfinished
    // requests keep their places and are not answered 408 meanwhile.
    TServedHttp served(THttpListener::TLimits{1000, std::chrono::milliseconds(30000), 2});
    const int port = served.Listener.BoundPort();
    TTestClient first(port);
    TTestClient second(port);
    ASSERT_TRUE(first.Connected());
    ASSERT_TRUE(second.Connected());
    // Both requests are still arriving.
    first.Send("POST /first HTTP/1.1\r\nContent-Length: 5\r\n\r\nab");
    // The blank line that ends the headers is held back, so this request stays incomplete until
    // the end of the test.
    second.Send("GET /second HTTP/1.1\r\n");
    EXPECT_EQ(statusLine(served.Exchange("GET /third HTTP/1.1\r\n\r\n")),
              QByteArray("HTTP/1.1 503 Service Unavailable"));
    // "ab" and "cde" make up the declared five bytes and complete the request.
    first.Send("cde");
    EXPECT_EQ(statusLine(first.ReadAll()), QByteArray("HTTP/1.1 200 Success"));
    // The first connection's place is free once its thread has ended.
    QByteArray status;
    // A 503 here only means that the first connection's thread has not ended yet, so it is tried
    // again, up to 500 times at 10 ms intervals.
    for (int attempt = 0; attempt < 500 && status != "HTTP/1.1 200 Success"; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = statusLine(served.Exchange("GET /fourth HTTP/1.1\r\n\r\n"));
    }
    EXPECT_EQ(status, QByteArray("HTTP/1.1 200 Success"));
    second.Send("\r\n");
    EXPECT_EQ(statusLine(second.ReadAll()), QByteArray("HTTP/1.1 200 Success"));
    QList<QByteArray> targets;
    for (const THttpServerRequest &request : served.Taken)
        targets << request.Target;
    // The order is that of completion, not of connecting: "/second" connected before "/fourth" but
    // finished last. Refused attempts leave no entry, so "/fourth" appears once and "/third" not
    // at all.
    EXPECT_EQ(targets, QList<QByteArray>({"/first", "/fourth", "/second"}));
}
