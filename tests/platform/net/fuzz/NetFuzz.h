#pragma once

// The fuzz harness of what the network clients parse from their peers (NetFuzz.cpp): an input's
// first byte chooses the reader, the rest is what the peer sent. Even: the answer of a journal
// gateway (entries in the journal export format, and the cursors they carry); odd: the control
// replies of an FTP server, one after another as a session reads them.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TNetFuzzTally
{
    long long Inputs = 0;
    // Refused with a message.
    long long Refused = 0;
    // Journal entries and FTP replies read.
    long long Entries = 0;
    long long Replies = 0;
};

const TNetFuzzTally &NetFuzzTally();

// Well-formed inputs of both readers.
std::vector<QByteArray> NetFuzzSeeds();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
