#pragma once

// HL7 message text: the character set a message declares in its header segment (MSH-18) decides
// how its bytes become text and how the answer to it becomes bytes; a message that declares none
// uses the configured 8-bit code page.

#include <QByteArray>
#include <QString>

namespace ferrolin {

class THl7Text
{
public:
    // Field Number of the message's MSH segment (MSH-1 is the field separator itself); empty when
    // the message starts with no MSH segment or the field is missing.
    static QByteArray HeaderField(const QByteArray &Message, int Number);

    // The converter name for the message's declared character set: empty for none (or "ASCII"),
    // which means the 8-bit code page. Known is false for a declared set this program cannot
    // convert; the 8-bit code page is used then too.
    static QString CharsetOf(const QByteArray &Message, bool &Known);

    // The message's bytes as text by Charset (empty: the 8-bit code page).
    static QString Decode(const QByteArray &Message, const QString &Charset);
    // Text as bytes by Charset (empty: the 8-bit code page); characters the set lacks become "?".
    static QByteArray Encode(const QString &Text, const QString &Charset);

    // The application reject (ACK with MSA-1 "AR") for a message that was not taken, built from
    // its header as far as it arrived; Reason goes into MSA-3.
    static QByteArray Reject(const QByteArray &MessageHead, const QString &Reason);
};

} // namespace ferrolin
