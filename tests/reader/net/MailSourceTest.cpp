// The POP3 and IMAP4 mailbox kinds against the Dovecot test server: message rows with attachments,
// encoded headers and several text parts, the message limits, the failures, the protocol trace.

#include "NetSourceFixture.h"
#include "support/TestMailbox.h"

#include "reader/impDMun.h"

#include <QDir>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Builds the smallest message the tests use: no MIME headers, so the body is one piece of text.
// Number goes into both subject and body, so a row shows which message it came from; the closing
// line break is part of the body, hence the "Body 1\r\n" expected below.
QByteArray plainMessage(int Number)
{
    return QByteArray("From: Ann <ann@example.org>\r\nSubject: plain ") + QByteArray::number(Number) +
           "\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\n\r\nBody " + QByteArray::number(Number) + "\r\n";
}

// Twelve attachments (the fifth named only by a continued content-type name), two text parts,
// encoded headers.
QByteArray richMessage()
{
    QByteArray text = "From: =?UTF-8?Q?Bj=C3=B6rn?= <bjoern@example.org>\r\n"
                      "Subject: =?ISO-8859-1?Q?R=E9sum=E9?=\r\n"
                      "Date: Tue, 02 Jan 2024 08:15:30 +0000\r\n"
                      "X-Priority: 5\r\n"
                      "MIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                      "--b\r\nContent-Type: text/plain\r\n\r\nfirst text\r\n"
                      "--b\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nsecond text \xE2\x82\xAC\r\n";
    // Twelve parts are two more than the ten attachment slots of a row, so 11 and 12 exercise the
    // overflow.
    for (int i = 1; i <= 12; ++i) {
        text += "--b\r\n";
        // Part 5 has no filename in its disposition. Its name must be joined from name*0 and
        // name*1: "long-" and "name.csv" give long-name.csv.
        if (i == 5)
            text += "Content-Type: text/csv; name*0=\"long-\"; name*1=\"name.csv\"\r\nContent-Disposition: "
                    "attachment\r\n\r\n";
        else
            text +=
                "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"file" +
                QByteArray::number(i) + ".bin\"\r\n\r\n";
        // In multipart syntax the line break before a boundary belongs to the boundary, so the
        // first attachment reads back as "content 1" with no line end.
        text += "content " + QByteArray::number(i) + "\r\n";
    }
    return text + "--b--\r\n";
}

// Fills in what the mail kinds need. The mailbox name travels in Logon.Database, and ReadAllTables
// asks for every message; a test that wants a limit must switch it off itself. Tls is passed on
// unchanged as the mode, while the port is the server's own.
TReaderConnection mailConnection(const ServerInfo &Server, TDataSourceType Kind, const QString &User, int Tls)
{
    TReaderConnection connection;
    connection.ConnectionType = Kind;
    connection.Logon.Server = Server.host;
    connection.Logon.Port = Server.port;
    connection.Logon.UserName = User;
    connection.Logon.Password = Server.password;
    connection.Tls.Mode = Tls;
    connection.Logon.Database = QStringLiteral("INBOX");
    connection.ReadAllTables = true;
    return connection;
}

// Trace files left in the temporary folder.
QStringList traceFiles()
{
    // QDir::temp() follows TMPDIR, which the fixture points at a folder of this test's own, so
    // logs of tests running in parallel are not counted.
    return QDir::temp().entryList({QStringLiteral("*.log")}, QDir::Files);
}

} // namespace

class MailSourceTest : public NetSourceTest
{};

TEST_F(MailSourceTest, MessagesBecomeRowsOnBothKinds)
{
    struct TCase
    {
        const char *Server;
        TDataSourceType Kind;
        int Tls;
    };
    for (const TCase &c : {TCase{"dovecot-pop3", dsEmail, 3}, TCase{"dovecot-imaps", dsImap, 2},
                           TCase{"dovecot-imap", dsImap, 4}}) {
        FERROLIN_REQUIRE_SERVER(server, serverFacts(QLatin1String(c.Server)));
        SCOPED_TRACE(c.Server);
        // Kind alone would give both IMAP passes the same user; adding the Tls number keeps each
        // pass to a mailbox with just its own two messages.
        const QString user = QStringLiteral("reader-mail-%1-%2").arg(int(c.Kind)).arg(c.Tls);
        TTestMailbox mailbox(*server, user);
        mailbox.Add(plainMessage(1));
        mailbox.Add(richMessage());
        // The fixture only appends to Rows and Log. Without clearing, the second pass would see
        // four rows and the messages of the first.
        Rows.clear();
        Log.clear();
        TReaderConnection connection = mailConnection(*server, c.Kind, user, c.Tls);
        connection.ReadFileContent = true;
        ASSERT_TRUE(Read(connection));
        // An assertion, not an expectation, because the lines below index both rows.
        ASSERT_EQ(Rows.size(), 2u) << Log.join('\n').toStdString();
        // The eight message columns checked here plus ten attachment names and ten contents make
        // 28. Row 0 has no attachments and still carries them all.
        EXPECT_EQ(Rows[0].size(), 28u);
        EXPECT_EQ(Value(0, "[EMail No]"), "1");
        EXPECT_EQ(Value(0, "[Subject]"), "plain 1");
        EXPECT_EQ(Value(0, "[Message]"), "Body 1\r\n");
        EXPECT_EQ(Value(0, "[Number of Attachments]"), "0");
        EXPECT_EQ(Value(0, "[Attachments Names 01]"), "");
        EXPECT_FALSE(Value(0, "[UID]").isEmpty());
        EXPECT_EQ(Value(1, "[From]"), QString::fromUtf8("Björn <bjoern@example.org>"));
        EXPECT_EQ(Value(1, "[Subject]"), QString::fromUtf8("Résumé"));
        // The column is one lower than the header: X-Priority 5 arrives as 4.
        EXPECT_EQ(Value(1, "[Priority]"), "4");
        // The header gives UTC and the row holds local time, so the expected text is converted the
        // same way and the test holds in any time zone.
        EXPECT_EQ(Value(1, "[Date Sent]"), QDateTime(QDate(2024, 1, 2), QTime(8, 15, 30), Qt::UTC)
                                               .toLocalTime()
                                               .toString("yyyy-MM-dd HH:mm:ss.zzz"));
        // With two text parts the later one fills the column; "first text" is not kept.
        EXPECT_EQ(Value(1, "[Message]"), QString::fromUtf8("second text €"));
        // The count covers all twelve, although only ten have slots.
        EXPECT_EQ(Value(1, "[Number of Attachments]"), "12");
        EXPECT_EQ(Value(1, "[Attachments Names 01]"), "file1.bin");
        EXPECT_EQ(Value(1, "[Attachment 01]"), "content 1");
        EXPECT_EQ(Value(1, "[Attachments Names 05]"), "long-name.csv");
        EXPECT_EQ(Value(1, "[Attachments Names 10]"), "file10.bin");
        EXPECT_EQ(Value(1, "[Attachment 10]"), "content 10");
        // Matched letter for letter as the reader logs it, and expected once per message, not once
        // for each of the two skipped attachments.
        EXPECT_EQ(Log.filter("The number of attachmensts is more than 10, skipping the rest").size(), 1);
        EXPECT_TRUE(Logged("Information: There are : 2 Message(s) on the server"));
        EXPECT_TRUE(Logged("Information: Reading all messages"));
        // The session's trace went into the log, without the password, and its file is gone.
        EXPECT_FALSE(Log.filter(QStringLiteral("Sent ")).isEmpty());
        EXPECT_TRUE(Log.filter(server->password).isEmpty());
        EXPECT_TRUE(traceFiles().isEmpty());
    }
}

// The metadata helper lists the mailboxes of an IMAP4 account, names in UTF-8 included.
TEST_F(MailSourceTest, TheMailboxListComesFromTheServer)
{
    for (const auto &[name, tls] : {std::pair{"dovecot-imap", 3}, std::pair{"dovecot-imaps", 2}}) {
        FERROLIN_REQUIRE_SERVER(server, serverFacts(QLatin1String(name)));
        SCOPED_TRACE(name);
        const QString user = QStringLiteral("reader-mailboxes-%1").arg(tls);
        TTestMailbox mailbox(*server, user);
        // A Maildir++ folder, its name in IMAP's modified UTF-7.
        for (const char *sub : {"", "/cur", "/new", "/tmp"})
            QDir().mkpath(server->database + QLatin1Char('/') + user +
                          QStringLiteral("/Maildir/.Entw&APw-rfe") + QLatin1String(sub));
        TimpDM dm;
        QStringList boxes;
        QString error;
        EXPECT_TRUE(dm.GetListOfDataBasesR(mailConnection(*server, dsImap, user, tls), boxes, error));
        // Sorted so that the check does not depend on the order in which the server lists its
        // folders.
        boxes.sort();
        // "&APw-" in the folder name is the modified UTF-7 form of "ü", so Entw&APw-rfe must come
        // back as Entwürfe.
        EXPECT_EQ(boxes, (QStringList{QString::fromUtf8("Entwürfe"), QStringLiteral("INBOX")}));

        // A refused log-on is an error (the server delays it: tried once).
        if (tls == 3) {
            TReaderConnection wrong = mailConnection(*server, dsImap, user, tls);
            wrong.Logon.Password = QStringLiteral("wrong");
            // The refusal arrives as an exception, unlike Reader.ReadData(), which reports a
            // refused log-on by returning false.
            EXPECT_THROW(dm.GetListOfDataBasesR(wrong, boxes, error), EZelError);
        }
    }
}

TEST_F(MailSourceTest, LimitsContentsAndCancel)
{
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("dovecot-pop3")));
    TTestMailbox mailbox(*server, QStringLiteral("reader-mail-limits"));
    mailbox.Add(plainMessage(1));
    mailbox.Add(richMessage());
    mailbox.Add(plainMessage(3));
    TReaderConnection connection = mailConnection(*server, dsEmail, QStringLiteral("reader-mail-limits"), 0);
    // NoOfTablesToRead counts only while ReadAllTables is off. Five are asked for and three exist,
    // so the log must name three, not the number requested.
    connection.ReadAllTables = false;
    connection.NoOfTablesToRead = 5;
    ASSERT_TRUE(Read(connection));
    EXPECT_EQ(Rows.size(), 3u);
    EXPECT_TRUE(Logged("Information: Reading first 3 message(s)"));
    // ReadFiles off: filled slots say so, the others stay empty.
    EXPECT_EQ(Value(1, "[Attachment 01]"), "Binary Data...");
    EXPECT_EQ(Value(0, "[Attachment 01]"), "");

    Rows.clear();
    connection.NoOfTablesToRead = 2;
    ASSERT_TRUE(Read(connection));
    ASSERT_EQ(Rows.size(), 2u);
    // The limit takes messages from the start of the mailbox, so the last row is number 2.
    EXPECT_EQ(Value(1, "[EMail No]"), "2");

    // A cancel after the first row ends the read before the next message.
    Rows.clear();
    connection.ReadAllTables = true;
    // Set only now, since it would cut the earlier reads short too. The fixture's progress handler
    // raises Stop once Rows holds this many, which is why Rows is cleared first. A cancelled read
    // still returns true.
    StopAfterRows = 1;
    ASSERT_TRUE(Read(connection));
    EXPECT_EQ(Rows.size(), 1u);
}

TEST_F(MailSourceTest, FailuresAreLoggedAndLeaveNoTrace)
{
    FERROLIN_REQUIRE_SERVER(imap, serverFacts(QStringLiteral("dovecot-imap")));
    FERROLIN_REQUIRE_SERVER(pop3, serverFacts(QStringLiteral("dovecot-pop3")));
    TTestMailbox empty(*pop3, QStringLiteral("reader-mail-empty"));
    struct TCase
    {
        TReaderConnection Connection;
        const char *Logged;
        // An empty mailbox is read; one that cannot be reached fails the read.
        bool Read;
    };
    TReaderConnection wrongPassword = mailConnection(*pop3, dsEmail, QStringLiteral("reader-mail-empty"), 0);
    wrongPassword.Logon.Password = QStringLiteral("wrong");
    // Logs on with a valid user and password, so the failure comes from selecting the mailbox.
    TReaderConnection noMailbox = mailConnection(*imap, dsImap, QStringLiteral("reader-mail-empty"), 0);
    noMailbox.Logon.Database = QStringLiteral("Missing");
    const TCase cases[] = {
        {wrongPassword, "Error: Could not connect to the Server: ", false},
        {mailConnection(*pop3, dsEmail, QStringLiteral("reader-mail-empty"), 0),
         "Error: Could not find any Messages to read", true},
        {noMailbox, "Error: Could not select mailbox:Missing", false},
    };
    for (const TCase &c : cases) {
        Log.clear();
        // Read(...) is the fixture's method and c.Read the result expected of it. The empty
        // mailbox returns true even though its log line has the status Error.
        EXPECT_EQ(Read(c.Connection), c.Read) << c.Logged;
        EXPECT_TRUE(Rows.empty());
        EXPECT_FALSE(Log.filter(QString::fromLatin1(c.Logged)).isEmpty()) << Log.join('\n').toStdString();
        // Chained filters keep lines holding both words, so a traced PASS command showing the
        // refused password would be caught.
        EXPECT_TRUE(Log.filter(QStringLiteral("wrong")).filter(QStringLiteral("PASS")).isEmpty());
        EXPECT_TRUE(traceFiles().isEmpty());
    }
}
