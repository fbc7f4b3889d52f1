/*
 * Logs the IMAP and POP3 clients in to Dovecot test servers under several TLS modes and compares
 * what they read with messages put into a mailbox just before. The tests that connect first create
 * a TTrustTestCa, which swaps the process-wide network settings and restores them at the end of
 * the scope. Failed logins and an untrusted certificate must surface as EZelError from Connect.
 * The mailbox name test needs no server.
 */
#include "foundation/ZelException.h"
#include "platform/net/ImapClient.h"
#include "platform/net/Pop3Client.h"

#include "NetTestSupport.h"
#include "support/TestMailbox.h"

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// The number appears in both subject and body, so a test can tell which message it was given:
// message(3) holds "Subject: message 3" and "Body 3".
QByteArray message(int Number)
{
    return QByteArray("From: a@example.org\r\nSubject: message ") + QByteArray::number(Number) +
           "\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\n\r\nBody " + QByteArray::number(Number) + "\r\n";
}

// A row pairs a server name for serverFacts with the TLS mode the client is to use on it.
struct TMailCase
{
    const char *Server;
    TMailTls Tls;
};

} // namespace

TEST(MailClients, ImapReadsWithoutChangingFlags)
{
    const TTrustTestCa trust;
    for (const TMailCase c :
         {TMailCase{"dovecot-imap", TMailTls::None}, TMailCase{"dovecot-imap", TMailTls::Required},
          TMailCase{"dovecot-imaps", TMailTls::Implicit}}) {
        FERROLIN_REQUIRE_SERVER(server, serverFacts(QLatin1String(c.Server)));
        // The TLS mode is part of the user name, so each pass fills a mailbox of its own and the
        // expected count of two is not upset by the pass before.
        const QString user = QStringLiteral("net-imap-%1").arg(static_cast<int>(c.Tls));
        TTestMailbox mailbox(*server, user);
        mailbox.Add(message(1));
        mailbox.Add(message(2));
        TImapClient client;
        client.Host = server->host;
        client.Port = server->port;
        client.UserName = user;
        client.Password = server->password;
        client.Tls = c.Tls;
        client.Connect();
        EXPECT_EQ(client.Examine(QStringLiteral("INBOX")), 2) << c.Server;
        // Message numbers start at 1, so 2 is the last of the two messages.
        const TImapClient::TMessage second = client.Fetch(2);
        EXPECT_TRUE(second.Content.contains("Subject: message 2")) << c.Server;
        EXPECT_FALSE(second.Uid.isEmpty());
        // A mailbox that cannot be opened is reported as -1, not by an exception, and the session
        // stays usable for the next command.
        EXPECT_EQ(client.Examine(QString::fromUtf8("Entwürfe")), -1);
        EXPECT_TRUE(client.ListMailboxes().contains(QStringLiteral("INBOX")));
        // The flags are read from the Maildir file names, where they follow ":2,": a name ending
        // in ":2,S" would mean seen, while one without that suffix has no flags and passes.
        client.Disconnect();
        // BODY.PEEK on a read-only mailbox: no message is marked as seen.
        for (const QString &file : mailbox.SeenFiles())
            EXPECT_FALSE(file.section(QLatin1String(":2,"), 1).contains(QLatin1Char('S')))
                << file.toStdString();
    }
}

TEST(MailClients, ImapFailures)
{
    // Also undoes the settings changed further down, since its destructor puts back those saved
    // here.
    const TTrustTestCa trust;
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("dovecot-imap")));
    TImapClient client;
    client.Host = server->host;
    client.Port = server->port;
    client.UserName = QStringLiteral("net-imap-failures");
    client.Password = QStringLiteral("wrong");
    EXPECT_THROW(client.Connect(), EZelError);
    // The failed login must leave the client disconnected, as the same object connects again
    // below.
    EXPECT_FALSE(client.Connected());

    // A certificate that no trusted authority signed is refused.
    TNetSettings untrusting = NetSettings();
    // Only the certificate authority is dropped; the other settings stay as they were.
    untrusting.CaFile.clear();
    SetNetSettings(untrusting);
    // The password is right this time, so it cannot be the reason for the refusal.
    client.Password = server->password;
    client.Tls = TMailTls::Required;
    try {
        client.Connect();
        ADD_FAILURE() << "connected without a trusted certificate";
    } catch (const EZelError &error) {
        // The message has to mention TLS, otherwise an unrelated failure to connect would pass as
        // a refused certificate.
        EXPECT_TRUE(error.message().contains(QLatin1String("TLS"))) << error.message().toStdString();
    }
}

TEST(MailClients, ModifiedUtf7MailboxNames)
{
    // In IMAP's modified UTF-7 "ü" (U+00FC, bytes 00 FC) becomes "APw" between "&" and "-", and a
    // plain "&" is written "&-".
    EXPECT_EQ(TImapClient::EncodeMailboxName(QString::fromUtf8("Entwürfe & Co")),
              QByteArray("Entw&APw-rfe &- Co"));
    EXPECT_EQ(TImapClient::DecodeMailboxName("Entw&APw-rfe &- Co"), QString::fromUtf8("Entwürfe & Co"));
    // A name without a single ASCII character, checked by going there and back.
    EXPECT_EQ(TImapClient::DecodeMailboxName(TImapClient::EncodeMailboxName(QString::fromUtf8("日本語"))),
              QString::fromUtf8("日本語"));
}

TEST(MailClients, Pop3CountsIdentifiesAndRetrieves)
{
    const TTrustTestCa trust;
    for (const TMailCase c :
         {TMailCase{"dovecot-pop3", TMailTls::Explicit}, TMailCase{"dovecot-pop3s", TMailTls::Implicit}}) {
        FERROLIN_REQUIRE_SERVER(server, serverFacts(QLatin1String(c.Server)));
        const QString user = QStringLiteral("net-pop3-%1").arg(static_cast<int>(c.Tls));
        TTestMailbox mailbox(*server, user);
        // Added in the order of their numbers, so POP3 message 3 is the one with "Body 3".
        for (int i = 1; i <= 3; ++i)
            mailbox.Add(message(i));
        TProtocolTrace trace;
        QString error;
        ASSERT_TRUE(trace.Open(QStringLiteral("_pop"), error));
        // Given before Connect, so the login is already masked when it is traced.
        trace.SetCredentials(user, server->password);
        TPop3Client client;
        client.Host = server->host;
        client.Port = server->port;
        client.UserName = user;
        client.Password = server->password;
        client.Tls = c.Tls;
        client.Trace = &trace;
        EXPECT_EQ(client.Connect(), 3) << c.Server;
        EXPECT_FALSE(client.Uid(1).isEmpty());
        // Unique ids must differ between messages, or a caller could not tell them apart.
        EXPECT_NE(client.Uid(1), client.Uid(3));
        EXPECT_TRUE(client.Retrieve(3).contains("Body 3")) << c.Server;
        client.Disconnect();
        // Closed before the file is opened for reading, so that the whole session is in it.
        trace.Close();
        QFile file(trace.FileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Shows that commands were really traced; an empty file would pass the password check
        // below for the wrong reason.
        EXPECT_TRUE(text.contains("RETR 3")) << text.constData();
        EXPECT_FALSE(text.contains(server->password.toUtf8()));
        EXPECT_FALSE(
            text.contains(QByteArray("\0" + user.toUtf8() + '\0' + server->password.toUtf8()).toBase64()));
        trace.Remove();
    }
}

TEST(MailClients, Pop3WrongPasswordFails)
{
    const TTrustTestCa trust;
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("dovecot-pop3")));
    TPop3Client client;
    client.Host = server->host;
    client.Port = server->port;
    client.UserName = QStringLiteral("net-pop3-wrong");
    client.Password = QStringLiteral("wrong");
    // Connect includes the login, so a refused password shows up here and not at a later command.
    EXPECT_THROW(client.Connect(), EZelError);
}
