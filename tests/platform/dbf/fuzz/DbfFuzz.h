#pragma once

// The fuzz harness of the dBASE reader (DbfFuzz.cpp). One input is a table file and its memo
// file: two bytes (little-endian) with the table file's length, the table file, then the memo
// file (written as .dbt and as .fpt). Each input is opened and read whole, field by field and memo by memo,
// and then through SQLite with a select statement, as the DBF source reads it.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TDbfFuzzTally
{
    long long Inputs = 0;
    // Refused with a message: at the opening or while records were read.
    long long Refused = 0;
    long long Rows = 0;
    long long MemoBytes = 0;
};

// What the inputs so far came to.
const TDbfFuzzTally &DbfFuzzTally();

// Well-formed inputs: tables of every field type of dBASE and Visual FoxPro, with memo files of
// both dBASE versions and of FoxPro.
std::vector<QByteArray> DbfFuzzSeeds();

// Fixed regional settings and the folder the inputs are written to.
void StartDbfFuzzing();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
