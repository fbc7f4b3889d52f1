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

// Puts a message into the frame HL7 uses over TCP: 0x0B before it, 0x1C 0x0D after it. The tests
// also use it to build the answers they expect.
QByteArray frame(const QByteArray &Message)
{
    return "\x0b" + Message + "\x1c\r";
}

} // namespace

// Read blocks the test thread until the listener reaches its message limit, so the clients run in
// a thread of their own. What that thread stores may be checked only after it is joined. An ASSERT
// inside its lambda leaves the lambda alone, not the test.
class ListenerSourceTest : public NetSourceTest
{
protected:
    // Each test gets its own folder and port. The port is only chosen here; nothing listens on it
    // until Read, which is why clients connect through connectWhenListening.
    void SetUp() override
    {
        NetSourceTest::SetUp();
        Dir = makeTempDir();
        Port = freePort();
    }

    // An HL7 listener on Port that answers with Response and ends after Messages messages.
    TReaderConnection Hl7Listener(const QByteArray &Response, quint32 Messages) const
    {
        // The bytes are written as given, without conversion, so a template can hold characters of
        // an 8-bit set. The file is closed when this method returns, before Read needs it.
        QFile response(Dir + QStringLiteral("/ack.hl7"));
        EXPECT_TRUE(response.open(QIODevice::WriteOnly));
        response.write(Response);
        TReaderConnection connection;
        connection.ConnectionType = dsHL7;
        connection.Logon.Server = QStringLiteral("127.0.0.1");
        connection.Logon.Port = Port;
        connection.ResponseFile = response.fileName();
        // For the listener kinds this field is the number of messages after which Read ends.
        connection.NoOfTablesToRead = Messages;
        return connection;
    }

    QString Dir;
    // Set anew before each test; a test that listens twice picks another one in between.
    int Port = 0;
};

TEST_F(ListenerSourceTest, Hl7MessagesAreRowsAndRepliesByCharacterSet)
{
    // The template holds an é as the single byte 0xE9 and a variable, to show that both are
    // converted for each answer. The limit of 3 does not count the oversized message, so four
    // messages are answered.
    const TReaderConnection connection = Hl7Listener("MSA|AA|\xe9<CommonDocumentsDir>", 3);
    // Gives <CommonDocumentsDir> its value. It is set before the thread starts and removed after
    // the join, because changing the environment while another thread reads it is a data race.
    qputenv("FERROLIN_COMMON_DOCUMENTS", QFile::encodeName(Dir));

    QByteArray answers;
    QByteArray late;
    std::thread sender([&] {
        auto client = connectWhenListening(Port);
        ASSERT_TRUE(client);
        // A body of 20 MiB puts the message over the size limit. Its control ID BIG1 must come
        // back in the refusal.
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
        // The lone 0x1C is data: only 0x1C followed by 0x0D ends a message. The literal is split
        // because "\x1cb" would be read as one hexadecimal escape.
        client->Send(frame(QByteArray("MSH|^~\\&|A|B|C|D|20240101||ADT^A01|3|P|2.5\rNTE|1||a\x1c"
                                      "b")));
        answers = client->ReadUntil("MSA|AA|", 10000);
        // Four frame ends are awaited, three for the accepted messages and one for the refusal. An
        // empty read ends the loop, so a missing answer shows up in the checks below and does not
        // hang the test.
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

    // The oversized message leaves no row, so the rows are those of messages 1, 2 and 3.
    ASSERT_EQ(Rows.size(), 3u) << Log.join('\n').toStdString();
    EXPECT_EQ(
        Value(0, "[Data]"),
        QString::fromUtf8("MSH|^~\\&|A|B|C|D|20240101||ADT^A01|1|P|2.5||||||UNICODE UTF-8\rPID|1||Müller"));
    // This ü arrived as the single byte 0xFC and gives the same text as the two UTF-8 bytes in the
    // first row.
    EXPECT_TRUE(Value(1, "[Data]").endsWith(QString::fromUtf8("PID|1||Müller")));
    EXPECT_TRUE(Value(2, "[Data]")
                    .endsWith(QStringLiteral("NTE|1||a\x1c"
                                             "b")));
    // Each answer in the character set of its message, variables replaced.
    const QList<QByteArray> replies = answers.split('\x0b');
    // Every answer starts with 0x0B, so splitting there gives an empty part at index 0 and the
    // four answers at 1 to 4.
    ASSERT_EQ(replies.size(), 5) << answers.toStdString();
    // The same é of the template leaves as C3 A9 for the UTF-8 message and as E9 for the ISO
    // 8859-1 one.
    EXPECT_EQ(replies[1], "MSA|AA|\xc3\xa9" + QFile::encodeName(Dir) + "\x1c\r");
    // A refusal does not use the template: its header swaps the two parties, so LAB|H|REC|H is
    // answered with REC|H|LAB|H.
    EXPECT_TRUE(replies[2].startsWith("MSH|^~\\&|REC|H|LAB|H|")) << replies[2].toStdString();
    EXPECT_TRUE(replies[2].contains("\rMSA|AR|BIG1|Message too large\r")) << replies[2].toStdString();
    EXPECT_EQ(replies[3], "MSA|AA|\xe9" + QFile::encodeName(Dir) + "\x1c\r");
    EXPECT_TRUE(late.isEmpty());
    EXPECT_FALSE(Log.filter(QStringLiteral("was refused: the limit is")).isEmpty());
    EXPECT_TRUE(Logged("Information: Read first 3 records/lines/messages"));
}

// Only a message whose row the target holds gets the reply template; a row the consumer rejects or
// the target did not commit gets the application reject, so that its sender sends it again.
TEST_F(ListenerSourceTest, Hl7RepliesAcceptOnlyStoredRows)
{
    // By message: does the consumer reject its row, does the target commit it?
    const struct
    {
        // The cases run through all four combinations, then repeat the accepted one to show that a
        // reject does not carry over to the next message.
        bool Rejected;
        bool Committed;
    } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}, {false, true}};
    // The limit equals the number of cases, so messages whose rows are refused must count towards
    // it as well, or Read would go on waiting.
    const TReaderConnection connection = Hl7Listener("MSA|AA|1", quint32(std::size(cases)));
    size_t current = 0;
    // This handler takes the place of the fixture's, so it has to store the row itself. It reads
    // the current case without moving on, since the commit handler still needs the same one.
    Reader.onSetData = [&](const TTrValues &Row) {
        Rows.push_back(Row);
        if (cases[current].Rejected)
            Reader.SetRejectRecord();
    };
    // Moves on to the next case. This relies on one commit call after each row, rejected rows
    // included; otherwise the cases would slip against the messages.
    Reader.onCommitRows = [&] { return cases[current++].Committed; };
    QList<QByteArray> replies;
    std::thread sender([&] {
        auto client = connectWhenListening(Port);
        ASSERT_TRUE(client);
        for (size_t i = 0; i < std::size(cases); ++i) {
            client->Send(
                frame("MSH|^~\\&|LAB|H|REC|H|20240101||ADT^A01|C" + QByteArray::number(i) + "|P|2.5"));
            // Waiting for each reply before the next message is sent keeps reply i the answer to
            // message i.
            replies << client->ReadUntil("\x1c\r", 10000);
        }
    });
    EXPECT_TRUE(Read(connection));
    sender.join();
    ASSERT_EQ(Rows.size(), std::size(cases)) << Log.join('\n').toStdString();
    ASSERT_EQ(replies.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const QByteArray &reply = replies[qsizetype(i)];
        // True for cases 0 and 4 only. The other three must be told "Message not stored" under
        // their own control ID, such as C1.
        if (!cases[i].Rejected && cases[i].Committed) {
            EXPECT_EQ(reply, frame("MSA|AA|1"));
        } else {
            EXPECT_TRUE(reply.startsWith("\x0bMSH|^~\\&|REC|H|LAB|H|")) << reply.toStdString();
            EXPECT_TRUE(reply.endsWith("\rMSA|AR|C" + QByteArray::number(i) + "|Message not stored\r\x1c\r"))
                << reply.toStdString();
        }
    }
}

TEST_F(ListenerSourceTest, Hl7WithoutResponseFileFailsWithoutListening)
{
    TReaderConnection connection;
    connection.ConnectionType = dsHL7;
    connection.Logon.Port = Port;
    connection.ResponseFile = Dir + QStringLiteral("/missing.hl7");
    // The missing response file makes Read return false, without an exception. It can run on the
    // test thread with no client, since it must not wait for one.
    EXPECT_FALSE(Read(connection));
    EXPECT_TRUE(Logged("Error: File not found: " + connection.ResponseFile));
    EXPECT_TRUE(Reader.Cancel());
    // A connection attempt must fail, which shows that no listener was left on the port.
    EXPECT_FALSE(TTestClient(Port).Connected());
}

// A body is read in the character set its request names; without one, as UTF-8 when it is valid
// UTF-8, else in the 8-bit code page (Windows-1252).
TEST_F(ListenerSourceTest, HttpBodiesFollowTheirCharacterSet)
{
    // Content-Length counts bytes, not characters: the body "é€" in UTF-8 is two characters but
    // five bytes.
    const auto xml = [](const QByteArray &ContentType, const QByteArray &Body) {
        return "POST /x HTTP/1.1\r\nHost: h\r\nContent-Type: " + ContentType +
               "\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body;
    };
    // The field is in UTF-8, while the file part names its own set, windows-1252, in which the
    // byte 0x80 is the euro sign. Each part has to be decoded by its own rule.
    const QByteArray form = "--B\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n\xc3\xa9\r\n"
                            "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                            "Content-Type: text/plain; charset=windows-1252\r\n\r\n\x80\r\n--B--\r\n";
    const struct
    {
        QByteArray Request;
        // The last case also has q=é in its URL, yet only the form field is expected: for a
        // multipart form the fields take the place of the URL's query.
        QString Query;
        // The undeclared bytes 80 E9 are not valid UTF-8, so they are read as Windows-1252 and
        // give "€é". The unknown set name is treated like a missing one, apart from its log line.
        QString Data;
    } cases[] = {
        {xml("text/xml; charset=utf-8", "\xc3\xa9\xe2\x82\xac"), "<null>", "\u00e9\u20ac"},
        {xml("text/xml; charset=\"ISO-8859-1\"", "\xe9"), "<null>", "\u00e9"},
        {xml("text/xml", "\xc3\xa9\xe2\x82\xac"), "<null>", "\u00e9\u20ac"},
        {xml("text/xml", "\x80\xe9"), "<null>", "\u20ac\u00e9"},
        {xml("text/xml; charset=x-no-such-set", "\xc3\xa9"), "<null>", "\u00e9"},
        {"POST /f?q=\xc3\xa9 HTTP/1.1\r\nHost: h\r\nContent-Type: multipart/form-data; boundary=B\r\n"
         "Content-Length: " +
             QByteArray::number(form.size()) + "\r\n\r\n" + form,
         "n=\u00e9", "\u20ac"},
    };
    TReaderConnection connection;
    connection.ConnectionType = dsHTTP;
    connection.Logon.Port = Port;
    connection.NoOfTablesToRead = quint32(std::size(cases));
    std::thread sender([&] {
        // One connection per request, read to its end before the next opens, so the rows arrive in
        // the order of the cases.
        for (const auto &c : cases) {
            auto client = connectWhenListening(Port);
            ASSERT_TRUE(client);
            client->Send(c.Request);
            client->ReadAll(10000);
        }
    });
    EXPECT_TRUE(Read(connection));
    sender.join();
    ASSERT_EQ(Rows.size(), std::size(cases)) << Log.join('\n').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Request.left(80).constData());
        EXPECT_EQ(Value(i, "[Query]"), cases[i].Query);
        EXPECT_EQ(Value(i, "[FileData]"), cases[i].Data);
    }
    // Exactly one line: only the request with the unknown set is reported, not those that name
    // none.
    EXPECT_EQ(Log.filter(QStringLiteral("The character set x-no-such-set of an HTTP request from")).size(), 1)
        << Log.join('\n').toStdString();
}

TEST_F(ListenerSourceTest, HttpRequestsAreRowsAndAnswers)
{
    TReaderConnection connection;
    connection.ConnectionType = dsHTTP;
    connection.Logon.Port = Port;
    // Seven requests are sent, but the two answered 400 Bad Request and 405 give no row and do not
    // count. The row the consumer rejects does count.
    connection.NoOfTablesToRead = 5;
    // The row is stored before it is rejected, so the request to /reject still appears in Rows.
    // Column 0 is the URI.
    Reader.onSetData = [this](const TTrValues &Row) {
        Rows.push_back(Row);
        // The consumer rejects the row of the request to /reject.
        if (Row[0].StrValue == QLatin1String("/reject"))
            Reader.SetRejectRecord();
    };
    // Two plain fields and a file whose content has a line break of its own. That break must
    // survive, while the one before the closing boundary belongs to the boundary.
    const QByteArray form = "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                            "--B\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n"
                            "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"up.txt\"\r\n"
                            "Content-Type: text/plain\r\n\r\nfile\r\nbody\r\n--B--\r\n";
    const struct
    {
        QByteArray Request;
        // The whole status line is compared. "400 Bad Request" answers a multipart type without a
        // boundary, whereas "400 Failure" answers a sound request whose row was rejected.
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
            // Keeps the status line alone, the text before the first line break.
            answers << answer.left(answer.indexOf("\r\n"));
        }
    });
    EXPECT_TRUE(Read(connection));
    sender.join();
    ASSERT_EQ(answers.size(), qsizetype(std::size(requests)));
    for (size_t i = 0; i < std::size(requests); ++i)
        EXPECT_EQ(answers[qsizetype(i)], QByteArray(requests[i].Status)) << requests[i].Request.constData();

    // The rows are those of /orders, /upload, /xml, /reject and /last, in this order.
    ASSERT_EQ(Rows.size(), 5u) << Log.join('\n').toStdString();
    EXPECT_EQ(Value(0, "[URI]"), "/orders");
    EXPECT_EQ(Value(0, "[Host]"), "shop.example");
    EXPECT_EQ(Value(0, "[Command]"), "GET");
    // The query of the URL is passed on as sent: %20 is not decoded.
    EXPECT_EQ(Value(0, "[Query]"), "id=7&name=a%20b");
    EXPECT_EQ(Value(0, "[FileName]"), "<null>");
    EXPECT_EQ(Value(0, "[FileData]"), "<null>");
    // Form fields are joined in the form of a query; the file part goes to the file columns
    // instead.
    EXPECT_EQ(Value(1, "[Query]"), "a=1&b=2");
    EXPECT_EQ(Value(1, "[FileName]"), "up.txt");
    EXPECT_EQ(Value(1, "[FileData]"), "file\r\nbody");
    // A body that is XML by its type gets the fixed file name "Xml". The content is not parsed:
    // the text sent lacks its last character and still arrives unchanged.
    EXPECT_EQ(Value(2, "[FileName]"), "Xml");
    EXPECT_EQ(Value(2, "[FileData]"), "<a>b</a");
    EXPECT_EQ(Value(2, "[Query]"), "v=1");
    // The request was a HEAD with X-HTTP-Method-Override: delete. The override wins and is given
    // in capitals.
    EXPECT_EQ(Value(3, "[Command]"), "DELETE");
    EXPECT_EQ(Value(4, "[FileName]"), "<null>");
    EXPECT_TRUE(Logged("Information: Read first 5 records/lines/messages"));
}

// The listeners' limits of the network settings: an HL7 connection on which nothing arrives is
// closed after the idle time-out, and past the cap on HTTP connections a request is answered 503
// while the one being served becomes a row.
TEST_F(ListenerSourceTest, ListenerLimitsOfTheSettings)
{
    // The fixture puts the settings back.
    TNetSettings settings = NetSettings();
    // Long enough for a client under load to send its message after connecting.
    settings.Hl7IdleTimeOut = std::chrono::milliseconds(2000);
    settings.MaxHttpConnections = 1;
    // Must come before Read, so that the listeners run with these limits.
    SetNetSettings(settings);

    // The limit is one message. The silent connection sends none, so it does not use up the limit
    // and the second client is still served.
    const TReaderConnection hl7 = Hl7Listener("MSA|AA|1", 1);
    bool closed = false;
    QByteArray answer;
    std::thread sender([&] {
        auto silent = connectWhenListening(Port);
        ASSERT_TRUE(silent);
        // The wait of 30 seconds is far above the idle time-out of 2, so a slow machine does not
        // fail the test. The second client connects only after the close, which shows that the
        // listener goes on.
        closed = silent->ClosedByPeer(30000);
        TTestClient client(Port);
        client.Send(frame("MSH|^~\\&|A|B|C|D|20240101||ADT^A01|1|P|2.5"));
        answer = client.ReadUntil("\x1c\r", 10000);
    });
    EXPECT_TRUE(Read(hl7));
    sender.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer, frame("MSA|AA|1"));
    EXPECT_EQ(Rows.size(), 1u);

    Rows.clear();
    // A fresh port, so that the second listener does not depend on the first one's port being free
    // again.
    Port = freePort();
    TReaderConnection http;
    http.ConnectionType = dsHTTP;
    http.Logon.Port = Port;
    http.NoOfTablesToRead = 1;
    QByteArray busy, served;
    // Assigning to sender is allowed only because it was joined above; assigning to a thread still
    // joinable ends the program.
    sender = std::thread([&] {
        auto first = connectWhenListening(Port);
        ASSERT_TRUE(first);
        // The blank line that ends the header is held back, so this request stays open and takes
        // up the only connection allowed.
        first->Send("GET /first HTTP/1.1\r\n");
        TTestClient second(Port);
        second.Send("GET /second HTTP/1.1\r\n\r\n");
        // The refusal must be read before the first request is completed. Completing it earlier
        // would free the connection and, with a limit of one, end the listener before the second
        // client had its 503.
        busy = second.ReadAll(10000);
        first->Send("\r\n");
        served = first->ReadAll(10000);
    });
    EXPECT_TRUE(Read(http));
    sender.join();
    EXPECT_TRUE(busy.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << busy.toStdString();
    EXPECT_TRUE(served.startsWith("HTTP/1.1 200 Success\r\n")) << served.toStdString();
    // The request answered 503 leaves no row and does not count towards the limit, so the one row
    // is that of /first.
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Value(0, "[URI]"), "/first");
}
