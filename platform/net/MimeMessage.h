#pragma once

// A mail message decoded from its bytes (GMime): the header values a reader shows, decoded from
// encoded words and RFC 2231 parameters, and its leaf parts in order, each classed as text or
// attachment with its transfer encoding undone.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace ferrolin {

struct TMimePart
{
    enum class TKind
    {
        Text,
        Attachment
    };
    TKind Kind = TKind::Text;
    // The attachment's file name: the disposition's filename, else the content type's name.
    QString FileName;
    // The decoded content.
    QByteArray Content;
    // A text part's content as text, by its character set.
    QString Text;
};

struct TMimeMessage
{
    // Invalid when the message has no date that can be read.
    QDateTime Date;
    // The From addresses as "Name <address>", joined by ", ".
    QString From;
    // 0 highest, 1 high, 2 normal, 3 low, 4 lowest.
    int Priority = 2;
    QString Subject;
    // The message is made of parts (multipart, or a single attachment); else Body holds its text.
    bool HasParts = false;
    std::vector<TMimePart> Parts;
    QString Body;

    // Decodes a whole message. EZelError when the bytes are no message at all.
    static TMimeMessage Parse(const QByteArray &Bytes);
};

} // namespace ferrolin
