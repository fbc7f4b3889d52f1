/*
 * Checks that login data is masked in protocol traces, first line by line through Redact and then
 * in the file a trace writes. Credentials have to be set before lines are passed in. The second
 * test follows a file through open, write, close and removal.
 */
#include "platform/net/ProtocolTrace.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ferrolin;

TEST(ProtocolTrace, CredentialsNeverReachTheTrace)
{
    TProtocolTrace trace;
    trace.SetCredentials(QStringLiteral("ann"), QStringLiteral("s3cret"));
    // The length is given because the text holds zero bytes: 1 + 3 + 1 + 6 = 11.
    const QByteArray plain = QByteArray("\0ann\0s3cret", 11).toBase64();
    // The rows pass through one trace in the order of a session. USER keeps its name readable,
    // while an IMAP LOGIN is masked from its first argument on, even when only the literal's
    // length {6} follows the name. Server lines stay readable, except where they repeat the
    // password.
    const struct
    {
        const char *Line;
        bool Sent;
        const char *Expected;
    } exchange[] = {
        {"USER ann", true, "USER ann"},
        {"PASS s3cret", true, "PASS ****"},
        {"A0001 LOGIN \"ann\" \"s3cret\"", true, "A0001 LOGIN ****"},
        {"A0002 LOGIN ann {6}", true, "A0002 LOGIN ****"},
        {"+ OK", false, "+ OK"},
        // SASL PLAIN with the initial response on the command line.
        {nullptr, true, "AUTH PLAIN ****"},
        {"+OK Logged in.", false, "+OK Logged in."},
        // SASL LOGIN: both answers to the server's challenges are credentials.
        {"AUTH LOGIN", true, "AUTH LOGIN"},
        {"+ VXNlcm5hbWU6", false, "+ VXNlcm5hbWU6"},
        {"YW5u", true, "****"},
        {"+ UGFzc3dvcmQ6", false, "+ UGFzc3dvcmQ6"},
        {"czNjcmV0", true, "****"},
        {"+OK", false, "+OK"},
        {"STAT", true, "STAT"},
        {"-ERR s3cret is wrong", false, "-ERR **** is wrong"},
    };
    for (const auto &step : exchange) {
        // The row without a line is the SASL PLAIN command, whose text is put together at run
        // time.
        const QByteArray line = step.Line ? QByteArray(step.Line) : "AUTH PLAIN " + plain;
        EXPECT_EQ(trace.Redact(line, step.Sent), QByteArray(step.Expected)) << line.constData();
    }
}

TEST(ProtocolTrace, TheFileIsPrivateAndRemoved)
{
    TProtocolTrace trace;
    trace.SetCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    QString error;
    ASSERT_TRUE(trace.Open(QStringLiteral("_pop"), error)) << error.toStdString();
    const QString name = trace.FileName();
    EXPECT_TRUE(QFileInfo(name).fileName().contains(QLatin1String("_pop")));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &info), 0);
    // The mask leaves only the permission bits; 0600 lets the owner alone read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    trace.Sent("PASS pw\r\n");
    // Two lines in one call, the second repeating the password in a server reply.
    trace.Received("+OK\r\n-ERR pw\r\n");
    trace.Close();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_FALSE(text.contains("pw"));
    // One line sent and two received: masking must neither drop nor merge lines.
    EXPECT_EQ(text.count("\r\n"), 3);
    trace.Remove();
    EXPECT_FALSE(QFile::exists(name));
}
