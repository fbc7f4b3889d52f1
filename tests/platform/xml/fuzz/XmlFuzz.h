#pragma once

// The fuzz harness of the XML source's record walk (XmlFuzz.cpp). One input is a byte that sets the
// size of the blocks the file is parsed in (so that the parse cuts the text anywhere), then the
// document. Each input is written to a file and walked as the XML source walks it, with every
// combination of table and record tag out of a few names and with and without ignored tags; each
// walk is checked against the same walk over the document's whole tree.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TXmlFuzzTally
{
    long long Inputs = 0;
    // Inputs refused with a message (the document does not parse, or exceeds a bound).
    long long Refused = 0;
    // Walks, and the rows they delivered.
    long long Walks = 0;
    long long Rows = 0;
};

// What the inputs so far came to.
const TXmlFuzzTally &XmlFuzzTally();

// Small documents with CDATA sections, entities, comments, instructions, mixed text, nested
// elements of one name, namespaces, a document type and other encodings.
std::vector<QByteArray> XmlFuzzSeeds();

// The folder the inputs are written to.
void StartXmlFuzzing();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
