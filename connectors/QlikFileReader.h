#pragma once

// The byte reader of the Qlik table files: the buffered file reader with the two reads their
// layouts need beyond whole blocks.

#include "foundation/BufferedFileReader.h"

#include <QByteArray>
#include <QString>

namespace ferrolin {

class TQlikFileReader : public TBufferedFileReader
{
public:
    using TBufferedFileReader::TBufferedFileReader;

    // The header at the start of the file: the text up to the first zero byte, which is consumed,
    // or, in a file without one, every byte but the last; as UTF-8.
    QString ReadHeaderText();
    // The bytes up to the next zero byte, which is consumed, or up to the end of the file.
    void ReadZeroTerminated(QByteArray &Text);
    // The next byte without consuming it; -1 at the end of the file.
    int PeekByte();
    // Exactly Count bytes into Dest; EReader "Read error" when the file ends first.
    void ReadExactly(void *Dest, int64_t Count);
};

} // namespace ferrolin
