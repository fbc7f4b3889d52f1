#pragma once

// The fuzz harness of the .xlsx reader (XlsxFuzz.cpp). One input is the parts of a workbook, their
// texts one after the other, each ended by a line holding the byte 0x01: the package's
// relationships, the workbook part, its relationships, the styles, the shared strings and up to
// three sheets; a part left out at the end is missing from the archive. An input that starts with
// "PK" is the archive itself. Each input is written as a workbook and opened, its named ranges
// listed, and every sheet read with every cell rendered with its number format.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TXlsxFuzzTally
{
    long long Inputs = 0;
    // Refused with a message: at the opening or while a sheet was read.
    long long Refused = 0;
    long long Rows = 0;
    // Cells whose value could not be read.
    long long Damaged = 0;
};

// What the inputs so far came to.
const TXlsxFuzzTally &XlsxFuzzTally();

// The workbooks of tests/data/xls (written by LibreOffice and Gnumeric), as parts and as archives,
// and small ones of the forms those lack: the strict namespaces, the 1904 date system beside an
// extension's own workbook properties, inline and missing shared strings, dates, errors.
std::vector<QByteArray> XlsxFuzzSeeds();

// Fixed regional settings and the folder the inputs are written to.
void StartXlsxFuzzing();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
