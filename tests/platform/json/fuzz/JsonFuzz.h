#pragma once

// The fuzz harness of the JSON reader (JsonFuzz.cpp). One input is a JSON file; it is counted and
// read whole, as the JSON source reads it, once as the array of the whole document and once as the
// array of the top-level object's member "data".

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TJsonFuzzTally
{
    // Each input counts twice: the whole document, and its member "data".
    long long Reads = 0;
    // Refused with a message.
    long long Refused = 0;
    long long Rows = 0;
};

// What the inputs so far came to.
const TJsonFuzzTally &JsonFuzzTally();

// Small documents of every kind of value and both shapes, for both of the reader's ways (a number
// too long for 64 bits takes the careful way); the file of tests/reader/data and, where it is
// installed, CMake's own flag tables: real files nobody here wrote.
std::vector<QByteArray> JsonFuzzSeeds();

// The folder the inputs are written to.
void StartJsonFuzzing();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
