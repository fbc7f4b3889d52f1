// The driver of the dBASE reader's fuzz harness where libFuzzer is not at hand (GCC builds): the
// seeds mutated INPUTS times, each handed to the harness. Built with the address and
// undefined-behaviour sanitizers, so a read outside a buffer, an overflow or any other undefined
// step stops the run; so does an input that keeps the reader busy beyond the time limit.
//
//   fuzz_dbf [INPUTS [SEED]]

#include "fuzz/DbfFuzz.h"

#include "support/FuzzDriver.h"

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const TFuzzRun run = FuzzRunOf(argc, argv);
    StartDbfFuzzing();
    RunFuzzInputs(run, DbfFuzzSeeds(), &LLVMFuzzerTestOneInput,
                  "fuzz_dbf: an input kept the reader busy beyond the time limit\n");
    const TDbfFuzzTally &tally = DbfFuzzTally();
    std::printf("fuzz_dbf: %lld inputs (seed %u), %lld refused with a message, %lld records read; no input "
                "crashed, hung or read outside its buffers\n",
                tally.Inputs, run.Seed, tally.Refused, tally.Rows);
    return 0;
}
