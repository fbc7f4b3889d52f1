#pragma once

// The BLOB text format: a UTF-8 byte-order mark and the text's UTF-8 bytes, compressed as one bzip2
// stream (level 5). Connection repositories keep their settings in it.

#include <QByteArray>
#include <QString>

namespace ferrolin {

// Restored texts larger than this are refused: a small hostile stream could otherwise unpack into
// gigabytes.
inline constexpr qint64 kMaxBlobTextBytes = qint64(256) * 1024 * 1024;

// Text in the BLOB text format, stored into Field.
void StrToBlobField(const QString &Text, QByteArray &Field);

// The text StrToBlobField stored. Content that is no bzip2 stream is returned as 8-bit text
// unchanged; a stream without the byte-order mark is read in the 8-bit code page. A stream that
// unpacks to more than MaxTextBytes raises EZelError.
QString BlobFieldToStr(const QByteArray &Field, qint64 MaxTextBytes = kMaxBlobTextBytes);

} // namespace ferrolin
