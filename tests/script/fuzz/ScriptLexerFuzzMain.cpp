// The driver of the script tokenizer's fuzz harness where libFuzzer is not at hand (GCC builds): the
// seeds mutated INPUTS times, each handed to the harness. Built with the address and
// undefined-behaviour sanitizers, so a read outside a buffer, an overflow or any other undefined
// step stops the run; so does an input that keeps the tokenizer busy beyond the time limit.
//
//   fuzz_script_lexer [INPUTS [SEED]]

#include "fuzz/ScriptLexerFuzz.h"

#include "support/FuzzDriver.h"

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const TFuzzRun run = FuzzRunOf(argc, argv);
    RunFuzzInputs(run, ScriptLexerFuzzSeeds(), &LLVMFuzzerTestOneInput,
                  "fuzz_script_lexer: an input kept the tokenizer busy beyond the time limit\n");
    const TScriptLexerFuzzTally &tally = ScriptLexerFuzzTally();
    std::printf("fuzz_script_lexer: %lld inputs (seed %u), %lld refused by the tokenizer, %lld pieces "
                "scanned; no input crashed, hung or read outside its buffers\n",
                tally.Inputs, run.Seed, tally.Refused, tally.Pieces);
    return 0;
}
