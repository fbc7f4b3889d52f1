#pragma once

// An archive member unpacked ahead of its reader on a thread of its own, a few chunks at a time,
// so that inflating it (and checking its CRC) overlaps with parsing what was unpacked before. The
// reader sees it as it would see zip_fread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <zip.h>

namespace ferrolin {

class TZipUnpackAhead
{
public:
    // File stays the caller's; it is not touched once this object is gone. Size: what the member
    // unpacks to as the archive says (-1 when unknown), by which a small member takes small chunks.
    TZipUnpackAhead(zip_file_t *File, zip_int64_t Size);
    ~TZipUnpackAhead();
    TZipUnpackAhead(const TZipUnpackAhead &) = delete;
    TZipUnpackAhead &operator=(const TZipUnpackAhead &) = delete;

    // As zip_fread: the bytes copied into Buffer, at most Length; 0 at the member's end, -1 when
    // unpacking failed (zip_file_strerror names why).
    zip_int64_t Read(char *Buffer, zip_uint64_t Length);

private:
    struct TChunk
    {
        std::unique_ptr<char[]> Data;
        zip_int64_t Size = 0;
    };

    void Unpack();

    zip_file_t *FFile;
    // The bytes a chunk holds.
    zip_uint64_t FChunkSize;
    std::vector<TChunk> FChunks;
    std::mutex FLock;
    std::condition_variable FChanged;
    // The chunks unpacked and not yet read, from FFirst on, round the ring.
    size_t FFilled = 0;
    size_t FFirst = 0;
    // What of the first chunk was read already.
    zip_int64_t FRead = 0;
    bool FStopping = false;
    std::thread FThread;
};

} // namespace ferrolin
