#pragma once

// The fuzz harness of the script tokenizer (ScriptLexerFuzz.cpp). One input is a script as UTF-8
// bytes: it is tokenized as the compiler reads it (a malformed token raises a script error and
// nothing else) and scanned as an editor colours it (never raising, every piece inside the text, in
// order, none over another).

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

struct TScriptLexerFuzzTally
{
    long long Inputs = 0;
    // Refused by the tokenizer with a script error.
    long long Refused = 0;
    long long Pieces = 0;
};

const TScriptLexerFuzzTally &ScriptLexerFuzzTally();

// Scripts of every kind of token, comments and texts left open among them.
std::vector<QByteArray> ScriptLexerFuzzSeeds();

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
