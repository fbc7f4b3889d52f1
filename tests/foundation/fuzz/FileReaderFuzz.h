#pragma once

// The fuzz harness of the text file reader's lines (FileReaderFuzz.cpp), differential: a file is read
// line by line by TzelFileReader and split by a plain reference of the line terminator rules over the
// whole file, decoded line by line; both must give the same lines, line ends and first invalid line.
// One input: a byte of line terminator kinds (bit 0 "{CR}+{LF}", 1 "{LF}", 2 "{CR}", 3 "{LF}+{CR}",
// 4 the NUL byte, 5 "{EOF}"); a byte for the encoding asked for (by byte % 3: by the mark, the code
// page, UTF-8) and the footer lines (bits 2-3); a byte for the buffer size (1 + byte % 64, or 4 KiB
// with bit 7 set); then the file's bytes.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TFileReaderFuzzTally
{
    long long Inputs = 0;
    long long Lines = 0;
    // Files read and checked as UTF-8 and as the code page; files whose mark named another encoding.
    long long Utf8 = 0;
    long long Ansi = 0;
    long long OtherEncoding = 0;
};

const TFileReaderFuzzTally &FileReaderFuzzTally();

std::vector<QByteArray> FileReaderFuzzSeeds();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
