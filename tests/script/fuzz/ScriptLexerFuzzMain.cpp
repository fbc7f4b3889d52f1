// The driver of the script tokenizer's fuzz harness where libFuzzer is not at hand (GCC builds): the
// seeds mutated INPUTS times, each handed to the harness. Built with the address and
// undefined-behaviour sanitizers, so a read outside a buffer, an overflow or any other undefined
// step stops the run; so does an input that keeps the tokenizer busy beyond the time limit.
//
//   fuzz_script_lexer [INPUTS [SEED]]

#include "fuzz/ScriptLexerFuzz.h"

#include "support/FuzzRounds.h"

#include <cstdio>
#include <cstdlib>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const long long inputs = argc > 1 ? std::atoll(argv[1]) : 1000;
    const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 19880101u;
    RunFuzzRounds("fuzz_script_lexer", inputs, seed, ScriptLexerFuzzSeeds());
    const TScriptLexerFuzzTally &tally = ScriptLexerFuzzTally();
    std::printf("fuzz_script_lexer: %lld inputs (seed %u), %lld refused by the tokenizer, %lld pieces "
                "scanned; no input crashed, hung or read outside its buffers\n",
                tally.Inputs, seed, tally.Refused, tally.Pieces);
    return 0;
}
