/*
 * Stores a growing sequence of bytes in a temporary file that has no name once it is open.
 * Appended data gathers in a buffer and is written at the end of the file when the buffer would
 * overflow or a read needs it. Reads come from a memory mapping where one covers the range,
 * otherwise from the file itself.
 */
#include "connectors/TempFile.h"

#include "foundation/ZelException.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ferrolin {

namespace {

constexpr qsizetype BufferSize = 262144;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TTempFile::TTempFile(const QString &Prefix)
{
    QByteArray name =
        QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + Prefix + QLatin1String("XXXXXX"));
    // Replaces the six X in place, hence the modifiable array. The name is removed right after, so
    // the space is freed when the handle closes, even after a crash.
    FHandle = ::mkostemp(name.data(), O_CLOEXEC);
    if (FHandle < 0) {
        throw EZelError(QStringLiteral("Cannot create a temporary file in \"%1\". %2")
                            .arg(QDir::tempPath(), systemError()));
    }
    ::unlink(name.constData());
    FBuffer.reserve(BufferSize);
}

TTempFile::~TTempFile()
{
    if (FMap)
        ::munmap(const_cast<char *>(FMap), size_t(FMapSize));
    if (FHandle >= 0)
        ::close(FHandle);
}

// Covers what is written by now; later data is read from the file. If mapping fails, all reads go
// that way.
void TTempFile::Map()
{
    Flush();
    if (FMap || FWritten == 0)
        return;
    void *map = ::mmap(nullptr, size_t(FWritten), PROT_READ, MAP_SHARED, FHandle, 0);
    if (map == MAP_FAILED)
        return;
    FMap = static_cast<const char *>(map);
    FMapSize = FWritten;
}

void TTempFile::Append(const void *Data, qint64 Count)
{
    // Flushing first keeps the order: with 200000 bytes buffered, another 100000 would exceed
    // 262144.
    if (FBuffer.size() + Count > BufferSize)
        Flush();
    if (Count > BufferSize)
        WriteRaw(static_cast<const char *>(Data), Count);
    else
        FBuffer.append(static_cast<const char *>(Data), qsizetype(Count));
}

void TTempFile::Flush()
{
    WriteRaw(FBuffer.constData(), FBuffer.size());
    FBuffer.clear();
}

void TTempFile::WriteRaw(const char *Data, qint64 Count)
{
    const char *p = Data;
    qint64 left = Count;
    while (left > 0) {
        // Writes at an explicit position, and a partial write continues with the rest.
        const ssize_t n = ::pwrite(FHandle, p, size_t(left), FWritten);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EZelError(QStringLiteral("Cannot write a temporary file. %1").arg(systemError()));
        p += n;
        left -= n;
        FWritten += n;
    }
}

bool TTempFile::ReadAt(qint64 Position, void *Data, qint64 Count)
{
    // Subtracting instead of adding Position and Count avoids an overflow.
    if (FMap && Position >= 0 && Count >= 0 && Count <= FMapSize - Position) {
        std::memcpy(Data, FMap + Position, size_t(Count));
        return true;
    }
    if (!FBuffer.isEmpty())
        Flush();
    char *p = static_cast<char *>(Data);
    while (Count > 0) {
        const ssize_t n = ::pread(FHandle, p, size_t(Count), Position);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file; Data may then be partly filled.
        if (n <= 0)
            return false;
        p += n;
        Count -= n;
        Position += n;
    }
    return true;
}

} // namespace ferrolin
