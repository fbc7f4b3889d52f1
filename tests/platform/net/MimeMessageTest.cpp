/*
 * Parses complete messages held in string literals and checks the decoded headers, the list of
 * parts and the priority. One nested multipart message covers character sets, transfer encodings
 * and the ways to name an attachment; a message without parts and a table of priority headers
 * cover the rest.
 */
#include "platform/net/MimeMessage.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// The outer multipart holds an inner one with a text and an HTML version, then a CSV file and an
// image. Parse flattens this into four parts in reading order. The HTML literal is split before
// its "e" because the compiler would otherwise read that letter as another digit of the \x9F
// escape.
const QByteArray MixedMessage =
    "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.org>, ann@example.org\r\n"
    "To: inbox@example.org\r\n"
    "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=\r\n"
    "Date: Tue, 02 Jan 2024 10:30:00 +0000\r\n"
    "X-Priority: 1 (Highest)\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "Gr=FC=DFe\r\n"
    "--inner\r\n"
    "Content-Type: text/html; charset=UTF-8\r\n"
    "\r\n"
    "<p>Gr\xC3\xBC\xC3\x9F"
    "e</p>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment;\r\n"
    " filename*0=\"quarterly-\";\r\n"
    " filename*1=\"report.csv\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "YSxiDQoxLDINCg==\r\n"
    "--outer\r\n"
    "Content-Type: image/png; name*0*=UTF-8''%C3%BCber; name*1=\".png\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw==\r\n"
    "--outer--\r\n";

} // namespace

TEST(MimeMessage, HeadersAreDecodedAndPartsKeepTheirOrder)
{
    const TMimeMessage message = TMimeMessage::Parse(MixedMessage);
    EXPECT_EQ(message.Subject, QString::fromUtf8("Grüße aus Köln"));
    EXPECT_EQ(message.From, QString::fromUtf8("Jürgen Müller <juergen@example.org>, ann@example.org"));
    // Priorities count from 0, so "1 (Highest)" becomes 0 and the comment in brackets is ignored.
    EXPECT_EQ(message.Priority, 0);
    EXPECT_EQ(message.Date.toUTC(), QDateTime(QDate(2024, 1, 2), QTime(10, 30), Qt::UTC));
    ASSERT_TRUE(message.HasParts);
    // Asserted, since the lines below index up to Parts[3].
    ASSERT_EQ(message.Parts.size(), 4u);
    EXPECT_EQ(message.Parts[0].Kind, TMimePart::TKind::Text);
    // =FC and =DF are read as ISO-8859-1. The line break before the next marker belongs to the
    // marker, not to the text.
    EXPECT_EQ(message.Parts[0].Text, QString::fromUtf8("Grüße"));
    EXPECT_EQ(message.Parts[1].Text, QString::fromUtf8("<p>Grüße</p>"));
    // Continued parameters are joined whole, not taken piece by piece.
    EXPECT_EQ(message.Parts[2].Kind, TMimePart::TKind::Attachment);
    EXPECT_EQ(message.Parts[2].FileName, QStringLiteral("quarterly-report.csv"));
    EXPECT_EQ(message.Parts[2].Content, QByteArray("a,b\r\n1,2\r\n"));
    // A part named only in its content type, with an encoded first piece.
    EXPECT_EQ(message.Parts[3].Kind, TMimePart::TKind::Attachment);
    // Only the first piece is percent-encoded UTF-8 (%C3%BC is "ü"); ".png" is added as it stands.
    EXPECT_EQ(message.Parts[3].FileName, QString::fromUtf8("über.png"));
    // The length is given because the content is binary: the 0x89 byte and "PNG".
    EXPECT_EQ(message.Parts[3].Content, QByteArray("\x89PNG", 4));
}

TEST(MimeMessage, SinglePartMessageGivesItsBody)
{
    const TMimeMessage message =
        TMimeMessage::Parse("Subject: plain\r\nImportance: low\r\n\r\nJust text.\r\n");
    EXPECT_FALSE(message.HasParts);
    EXPECT_TRUE(message.Parts.empty());
    // Without a marker after it, the body keeps its final line break.
    EXPECT_EQ(message.Body, QStringLiteral("Just text.\r\n"));
    EXPECT_EQ(message.Priority, 3);
    // No Date header leaves the date invalid instead of filling in another one.
    EXPECT_FALSE(message.Date.isValid());
}

TEST(MimeMessage, PriorityHeaders)
{
    // A numeric X-Priority is lowered by one: 2 gives 1 and 5 gives 4. The words High and Low give
    // 1 and 3, and a message without a known header gets the middle value 2.
    const struct
    {
        const char *Header;
        int Priority;
    } cases[] = {
        {"X-Priority: 2", 1},    {"X-Priority: 3 (Normal)", 2}, {"X-Priority: 5", 4},
        {"Importance: High", 1}, {"X-MSMail-Priority: Low", 3}, {"X-Other: 1", 2},
    };
    for (const auto &c : cases) {
        const TMimeMessage message =
            TMimeMessage::Parse(QByteArray(c.Header) + "\r\nSubject: s\r\n\r\nx\r\n");
        EXPECT_EQ(message.Priority, c.Priority) << c.Header;
    }
}
