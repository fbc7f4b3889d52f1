/*
 * Adds zero-terminated texts, a one-byte look-ahead and an all-or-error read to the buffered
 * reader. ReadZeroTerminated searches the buffer in place and gathers a text that runs past its
 * end piece by piece.
 */
#include "connectors/QlikFileReader.h"

#include <cstring>

namespace ferrolin {

void TQlikFileReader::ReadZeroTerminated(QByteArray &Text)
{
    Text.clear();
    while (!Eof()) {
        const char *from = FBuf + FBufPos;
        const int64_t available = FBufLen - FBufPos;
        const void *zero = std::memchr(from, 0, size_t(available));
        if (zero) {
            const int64_t length = static_cast<const char *>(zero) - from;
            Text.append(from, qsizetype(length));
            FBufPos += length + 1;
            return;
        }
        Text.append(from, qsizetype(available));
        FBufPos = FBufLen;
    }
}

QString TQlikFileReader::ReadHeaderText()
{
    QByteArray header;
    ReadZeroTerminated(header);
    // A consumed zero byte would put Position one past the text's size. Equal numbers mean none
    // was found: ten bytes without a zero give Position 10 and a header of 9.
    if (Position() == header.size() && !header.isEmpty())
        header.chop(1);
    return QString::fromUtf8(header);
}

int TQlikFileReader::PeekByte()
{
    if (Eof())
        return -1;
    return static_cast<unsigned char>(FBuf[FBufPos]);
}

void TQlikFileReader::ReadExactly(void *Dest, int64_t Count)
{
    if (ReadBlock(Dest, Count) != Count)
        throw EReader(QStringLiteral("Read error"));
}

} // namespace ferrolin
