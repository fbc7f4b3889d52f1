/*
 * Reads a file through one buffer holding the bytes from FBufStart on, FBufLen of them, with
 * FBufPos as the cursor inside it. Reading goes through Eof(), which calls Fill() once the buffer
 * is used up, so the end of the file shows only as a read that brings no byte. Fill() gives pread
 * its own offset, so the handle's file position plays no part.
 */
#include "foundation/BufferedFileReader.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelToolsFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

TBufferedFileReader::TBufferedFileReader(const QString &FileName, int BufferSize)
    : FFileName(CleanFileName(FileName))
    , FBufSize(std::max(BufferSize, 1))
    , FBuffer(new char[FBufSize])
{
    FBuf = FBuffer.get();
    const QByteArray native = QFile::encodeName(FFileName);
    do {
        FHandle = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0)
        throw EFileReader(QStringLiteral("File open error"));
    struct stat st;
    // A directory can be opened for reading, so it is refused here. The destructor does not run
    // when the constructor throws, hence the close by hand.
    if (::fstat(FHandle, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        throw EFileReader(QStringLiteral("File open error"));
    }
    ::posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TBufferedFileReader::~TBufferedFileReader()
{
    ::close(FHandle);
}

int64_t TBufferedFileReader::Size() const
{
    struct stat st;
    if (::fstat(FHandle, &st) != 0)
        throw EFileReader(QStringLiteral("File error"));
    return st.st_size;
}

void TBufferedFileReader::SetPosition(int64_t Value)
{
    if (Value < 0)
        throw EFileReader(QStringLiteral("File seek error"));
    // The buffer's end counts as inside: with FBufStart 100 and FBufLen 50, Value 150 gives
    // FBufPos 50 and the next read refills from 150.
    if (Value >= FBufStart && Value <= FBufStart + FBufLen) {
        FBufPos = Value - FBufStart;
        return;
    }
    FBufStart = Value;
    FBufPos = 0;
    FBufLen = 0;
}

bool TBufferedFileReader::Fill()
{
    // After a jump by SetPosition FBufLen is 0, so the offset stays at the new position.
    FBufStart += FBufLen;
    FBufPos = 0;
    FBufLen = 0;
    ssize_t got;
    do {
        got = ::pread(FHandle, FBuffer.get(), static_cast<size_t>(FBufSize), FBufStart);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw EFileReader(QStringLiteral("File error"));
    FBufLen = got;
    return got > 0;
}

int64_t TBufferedFileReader::ReadBlock(void *Dest, int64_t Count)
{
    auto *out = static_cast<char *>(Dest);
    int64_t done = 0;
    while (done < Count && !Eof()) {
        FERROLIN_ASSERT(FBufPos < FBufLen, "not at the end, the buffer holds a byte at FBufPos, so every "
                                           "pass takes at least one");
        const int64_t take = std::min(Count - done, FBufLen - FBufPos);
        std::memcpy(out + done, FBuf + FBufPos, static_cast<size_t>(take));
        FBufPos += take;
        done += take;
    }
    return done;
}

uint8_t TBufferedFileReader::ReadByte()
{
    if (Eof())
        throw EReader(QStringLiteral("Read error"));
    return static_cast<uint8_t>(FBuf[FBufPos++]);
}

} // namespace ferrolin
