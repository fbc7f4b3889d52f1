#pragma once

// The fuzz harness of the date masks' read in place (DateFuzz.cpp), against the mask's parser. One
// input: a byte that picks a mask (the editor's masks and some others), or with its high bit set
// takes the mask from the input up to the first line feed; a byte that picks how the text is
// decoded (bit 0: UTF-16, else UTF-8); then the text. The read in place must give the parser's
// parts, or decline where the parser raises (or where it is left to it); the texts of the parts
// must be those the writers made before.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TDateFuzzTally
{
    long long Inputs = 0;
    // Read in place; refused by the parser; left to the parser and taken by it.
    long long ReadInPlace = 0;
    long long Refused = 0;
    long long LeftToParser = 0;
};

const TDateFuzzTally &DateFuzzTally();

// Dates and times of every mask the editor offers, valid and not.
std::vector<QByteArray> DateFuzzSeeds();

// Fixed date settings (English, the current year 2026).
void StartDateFuzzing();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
