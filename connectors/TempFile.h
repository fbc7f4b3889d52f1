#pragma once

// A private scratch file of a file codec: created with mkstemp in the user's temporary folder
// (mode 0600, a name no other process can take) and unlinked at once, so it never outlives its
// handle, whatever way the process ends.

#include <QByteArray>
#include <QString>

namespace ferrolin {

class TTempFile
{
public:
    // EZelError naming the folder when no file can be created there.
    explicit TTempFile(const QString &Prefix);
    ~TTempFile();

    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;

    // Appends at the end through a buffer; EZelError when the disk refuses the bytes.
    void Append(const void *Data, qint64 Count);
    void Flush();
    // The bytes appended so far, buffered ones included.
    qint64 Size() const { return FWritten + FBuffer.size(); }
    // Count bytes at Position into Data (buffered bytes are written first); false on a short read.
    bool ReadAt(qint64 Position, void *Data, qint64 Count);
    // Maps the bytes written so far for reading, so that ReadAt takes them from memory the system
    // can reclaim instead of asking the file; a file that cannot be mapped is read as before.
    void Map();

private:
    void WriteRaw(const char *Data, qint64 Count);

    int FHandle = -1;
    qint64 FWritten = 0;
    QByteArray FBuffer;
    const char *FMap = nullptr;
    qint64 FMapSize = 0;
};

} // namespace ferrolin
