#pragma once

#include "foundation/ZelException.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace ferrolin {

// A read past the end of the file.
class EReader : public EZelError
{
public:
    using EZelError::EZelError;
};

// The file cannot be opened, positioned or measured.
class EFileReader : public EZelError
{
public:
    using EZelError::EZelError;
};

// A byte reader over one file through one buffer of the caller's size. Other processes may read
// and write the file meanwhile. The line readers above it work on the buffer directly.
class TBufferedFileReader
{
public:
    // Removes one double quote at the end of the name and one at its start, expands the path
    // macro and opens the file for reading.
    TBufferedFileReader(const QString &FileName, int BufferSize);
    virtual ~TBufferedFileReader();

    TBufferedFileReader(const TBufferedFileReader &) = delete;
    TBufferedFileReader &operator=(const TBufferedFileReader &) = delete;

    const QString &FileName() const { return FFileName; }

    int64_t Position() const { return FBufStart + FBufPos; }
    void SetPosition(int64_t Value);
    int64_t Size() const;
    bool Eof() { return FBufPos >= FBufLen && !Fill(); }

    // Up to Count bytes into Dest; returns how many were read (fewer only at the end).
    int64_t ReadBlock(void *Dest, int64_t Count);
    // One byte; EReader "Read error" at the end of the file.
    uint8_t ReadByte();

protected:
    // Refills the buffer from the file after its end; false at the end of the file.
    bool Fill();

    const char *FBuf;
    int64_t FBufPos = 0;   // next byte within the buffer
    int64_t FBufLen = 0;   // valid bytes in the buffer
    int64_t FBufStart = 0; // file offset of the buffer's first byte

private:
    QString FFileName;
    int FHandle = -1;
    int64_t FBufSize;
    std::unique_ptr<char[]> FBuffer;
};

} // namespace ferrolin
