// The HL7 and HTTP listener kinds: a client thread sends while the reader listens on the test
// thread; rows, answers and log lines are checked afterwards.

#include "NetSourceFixture.h"
#include "tests/platform/net/NetTestSupport.h"

#include <QFile>

#include <sys/socket.h>

#include <thread>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

QByteArray frame(const QByteArray &Message)
{
    return "\x0b" + Message + "\x1c\r";
}

} // namespace

class ListenerSourceTest : public NetSourceTest
{
protected:
    void SetUp() override
    {
        NetSourceTest::SetUp();
        Dir = makeTempDir();
        Port = freePort();
    }

    QString Dir;
    int Port = 0;
};

TEST_F(ListenerSourceTest, Hl7MessagesAreRowsAndRepliesByCharacterSet)
{
    QFile response(Dir + QStringLiteral("/ack.hl7"));
    ASSERT_TRUE(response.open(QIODevice::WriteOnly));
    response.write("MSA|AA|\xe9<CommonDocumentsDir>");
    response.close();
    qputenv("FERROLIN_COMMON_DOCUMENTS", QFile::encodeName(Dir));
    TReaderConnection connection;
    connection.ConnectionType = dsHL7;
    connection.Server = QStringLiteral("127.0.0.1");
    connection.Port = Port;
    connection.ResponseFile = response.fileName();
    connection.NoOfTablesToRead = 3;

    QByteArray answers;
    QByteArray late;
    std::thread sender([&] {
        auto client = connectWhenListening(Port);
        ASSERT_TRUE(client);
        const QByteArray big =
            "MSH|^~\\&|LAB|H|REC|H|20240101||ORU^R01|BIG1|P|2.5\r" + QByteArray(20 * 1024 * 1024, 'x');
        // Stray bytes, a UTF-8 message, an oversized one, one in ISO 8859-1, one without a declared set.
        client->Send(
            "junk" +
            frame(QByteArray(
                "MSH|^~\\&|A|B|C|D|20240101||ADT^A01|1|P|2.5||||||UNICODE UTF-8\rPID|1||M\xc3\xbcller")));
        client->Send(frame(big));
        client->Send(
            frame(QByteArray("MSH|^~\\&|A|B|C|D|20240101||ADT^A01|2|P|2.5||||||8859/1\rPID|1||M\xfcller")));
        client->Send(frame(QByteArray("MSH|^~\\&|A|B|C|D|20240101||ADT^A01|3|P|2.5\rNTE|1||a\x1c"
                                      "b")));
        answers = client->ReadUntil("MSA|AA|", 10000);
        while (answers.count("\x1c\r") < 4) {
            const QByteArray more = client->ReadUntil("\x1c\r", 10000);
            if (more.isEmpty())
                break;
            answers += more;
        }
        // The limit is reached: a further message gets neither a row nor an answer.
        client->Send(frame("MSH|^~\\&|A|B|C|D|20240101||ADT^A01|4|P|2.5"));
        late = client->ReadUntil("\x1c\r", 500);
    });
    EXPECT_TRUE(Read(connection));
    sender.join();
    qunsetenv("FERROLIN_COMMON_DOCUMENTS");

    ASSERT_EQ(Rows.size(), 3u) << Log.join('\n').toStdString();
    EXPECT_EQ(
        Value(0, "[Data]"),
        QString::fromUtf8("MSH|^~\\&|A|B|C|D|20240101||ADT^A01|1|P|2.5||||||UNICODE UTF-8\rPID|1||Müller"));
    EXPECT_TRUE(Value(1, "[Data]").endsWith(QString::fromUtf8("PID|1||Müller")));
    EXPECT_TRUE(Value(2, "[Data]")
                    .endsWith(QStringLiteral("NTE|1||a\x1c"
                                             "b")));
    // Each answer in the character set of its message, variables replaced.
    const QList<QByteArray> replies = answers.split('\x0b');
    ASSERT_EQ(replies.size(), 5) << answers.toStdString();
    EXPECT_EQ(replies[1], "MSA|AA|\xc3\xa9" + QFile::encodeName(Dir) + "\x1c\r");
    EXPECT_TRUE(replies[2].startsWith("MSH|^~\\&|REC|H|LAB|H|")) << replies[2].toStdString();
    EXPECT_TRUE(replies[2].contains("\rMSA|AR|BIG1|Message too large\r")) << replies[2].toStdString();
    EXPECT_EQ(replies[3], "MSA|AA|\xe9" + QFile::encodeName(Dir) + "\x1c\r");
    EXPECT_TRUE(late.isEmpty());
    EXPECT_FALSE(Log.filter(QStringLiteral("was refused: the limit is")).isEmpty());
    EXPECT_TRUE(Logged("Information: Read first 3 records/lines/messages"));
}

TEST_F(ListenerSourceTest, Hl7WithoutResponseFileDoesNotListen)
{
    TReaderConnection connection;
    connection.ConnectionType = dsHL7;
    connection.Port = Port;
    connection.ResponseFile = Dir + QStringLiteral("/missing.hl7");
    Read(connection);
    EXPECT_TRUE(Logged("Error: File not found: " + connection.ResponseFile));
    EXPECT_TRUE(Reader.Cancel());
    EXPECT_FALSE(TTestClient(Port).Connected());
}

TEST_F(ListenerSourceTest, HttpRequestsAreRowsAndAnswers)
{
    TReaderConnection connection;
    connection.ConnectionType = dsHTTP;
    connection.Port = Port;
    connection.NoOfTablesToRead = 5;
    Reader.onSetData = [this](const TTrValues &Row) {
        Rows.push_back(Row);
        // The consumer rejects the row of the request to /reject.
        if (Row[0].StrValue == QLatin1String("/reject"))
            Reader.SetRejectRecord();
    };
    const QByteArray form = "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                            "--B\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n"
                            "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"up.txt\"\r\n"
                            "Content-Type: text/plain\r\n\r\nfile\r\nbody\r\n--B--\r\n";
    const struct
    {
        QByteArray Request;
        const char *Status;
    } requests[] = {
        {"GET /orders?id=7&name=a%20b HTTP/1.1\r\nHost: shop.example\r\n\r\n", "HTTP/1.1 200 Success"},
        {"POST /upload HTTP/1.1\r\nHost: h\r\nContent-Type: multipart/form-data; "
         "boundary=B\r\nContent-Length: " +
             QByteArray::number(form.size()) + "\r\n\r\n" + form,
         "HTTP/1.1 200 Success"},
        {"POST /multipart HTTP/1.1\r\nContent-Type: multipart/form-data\r\nContent-Length: 2\r\n\r\nxx",
         "HTTP/1.1 400 Bad Request"},
        {"PUT /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"POST /xml?v=1 HTTP/1.1\r\nHost: h\r\nContent-Type: text/xml\r\nContent-Length: 7\r\n\r\n<a>b</a",
         "HTTP/1.1 200 Success"},
        {"HEAD /reject HTTP/1.1\r\nHost: h\r\nX-HTTP-Method-Override: delete\r\n\r\n",
         "HTTP/1.1 400 Failure"},
        {"GET /last HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 200 Success"},
    };
    QList<QByteArray> answers;
    std::thread sender([&] {
        for (const auto &request : requests) {
            auto client = connectWhenListening(Port);
            ASSERT_TRUE(client);
            client->Send(request.Request);
            const QByteArray answer = client->ReadAll(10000);
            answers << answer.left(answer.indexOf("\r\n"));
        }
    });
    EXPECT_TRUE(Read(connection));
    sender.join();
    ASSERT_EQ(answers.size(), qsizetype(std::size(requests)));
    for (size_t i = 0; i < std::size(requests); ++i)
        EXPECT_EQ(answers[qsizetype(i)], QByteArray(requests[i].Status)) << requests[i].Request.constData();

    ASSERT_EQ(Rows.size(), 5u) << Log.join('\n').toStdString();
    EXPECT_EQ(Value(0, "[URI]"), "/orders");
    EXPECT_EQ(Value(0, "[Host]"), "shop.example");
    EXPECT_EQ(Value(0, "[Command]"), "GET");
    EXPECT_EQ(Value(0, "[Query]"), "id=7&name=a%20b");
    EXPECT_EQ(Value(0, "[FileName]"), "<null>");
    EXPECT_EQ(Value(0, "[FileData]"), "<null>");
    EXPECT_EQ(Value(1, "[Query]"), "a=1&b=2");
    EXPECT_EQ(Value(1, "[FileName]"), "up.txt");
    EXPECT_EQ(Value(1, "[FileData]"), "file\r\nbody");
    EXPECT_EQ(Value(2, "[FileName]"), "Xml");
    EXPECT_EQ(Value(2, "[FileData]"), "<a>b</a");
    EXPECT_EQ(Value(2, "[Query]"), "v=1");
    EXPECT_EQ(Value(3, "[Command]"), "DELETE");
    EXPECT_EQ(Value(4, "[FileName]"), "<null>");
    EXPECT_TRUE(Logged("Information: Read first 5 records/lines/messages"));
}
