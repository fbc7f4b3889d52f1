#pragma once

// The fuzz harness of the text sources' line splitters (SplitFuzz.cpp), differential: every input is
// split by reader/TextSplitters and by the former splitters (ReferenceSplitters), which must give the
// same values, null flags, value counts, joined lines and joined text. One input: a byte for the
// number of fields (1 + byte % 12); a byte that picks the delimiter and one the quote (as the text
// source chooses its splitter from them: no quote, one character each, or longer ones); a byte of
// flags (bit 0: the joined lines' break is LF instead of CR LF; bit 1: no further lines; bits 2-3:
// what the row holds beforehand; bit 4: the text is Latin-1 instead of UTF-8; bit 5: fixed width,
// with two bytes per field for its start and length after the flags); then the text, whose first
// LF-separated part is the line and the others the lines a quoted value may join.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TSplitFuzzTally
{
    long long Inputs = 0;
    long long FixedWidth = 0;
    long long Plain = 0;
    long long Quoted = 0;
    long long Multiline = 0;
    // Multi-line splits that joined lines, and those whose quoted value stayed open.
    long long Joined = 0;
    long long Unterminated = 0;
};

const TSplitFuzzTally &SplitFuzzTally();

std::vector<QByteArray> SplitFuzzSeeds();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
