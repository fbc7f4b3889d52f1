#include "platform/workbook/ZipUnpackAhead.h"

#include <algorithm>
#include <cstring>

namespace ferrolin {

namespace {

// Enough to keep the parser fed while the next chunk inflates; the memory stays flat.
constexpr zip_uint64_t unpackChunk = 256 * 1024;
constexpr size_t unpackChunks = 3;

} // namespace

TZipUnpackAhead::TZipUnpackAhead(zip_file_t *File, zip_int64_t Size)
    : FFile(File)
    , FChunkSize(Size >= 0 && zip_uint64_t(Size) < unpackChunk
                     ? std::max<zip_uint64_t>(zip_uint64_t(Size) + 1, 4096)
                     : unpackChunk)
    , FChunks(unpackChunks)
{
    for (TChunk &chunk : FChunks)
        chunk.Data.reset(new char[FChunkSize]);
    FThread = std::thread([this] { Unpack(); });
}

TZipUnpackAhead::~TZipUnpackAhead()
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FStopping = true;
    }
    FChanged.notify_all();
    FThread.join();
}

// A chunk the reader has not reached is the unpacker's alone, so it is filled outside the lock.
void TZipUnpackAhead::Unpack()
{
    size_t next = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(FLock);
            FChanged.wait(lock, [this] { return FStopping || FFilled < FChunks.size(); });
            if (FStopping)
                return;
        }
        TChunk &chunk = FChunks[next];
        chunk.Size = zip_fread(FFile, chunk.Data.get(), FChunkSize);
        {
            const std::lock_guard<std::mutex> lock(FLock);
            ++FFilled;
        }
        FChanged.notify_all();
        // The end and a failure stay in their chunk for the reader to find.
        if (chunk.Size <= 0)
            return;
        next = (next + 1) % FChunks.size();
    }
}

// The first chunk is the reader's alone while it is filled, so it is copied outside the lock.
zip_int64_t TZipUnpackAhead::Read(char *Buffer, zip_uint64_t Length)
{
    {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [this] { return FFilled > 0; });
    }
    const TChunk &chunk = FChunks[FFirst];
    if (chunk.Size <= 0)
        return chunk.Size;
    const zip_int64_t copied = std::min(zip_int64_t(Length), chunk.Size - FRead);
    std::memcpy(Buffer, chunk.Data.get() + FRead, size_t(copied));
    FRead += copied;
    if (FRead == chunk.Size) {
        FRead = 0;
        FFirst = (FFirst + 1) % FChunks.size();
        {
            const std::lock_guard<std::mutex> lock(FLock);
            --FFilled;
        }
        FChanged.notify_all();
    }
    return copied;
}

} // namespace ferrolin
