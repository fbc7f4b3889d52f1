// The driver of the .xlsx reader's fuzz harness where libFuzzer is not at hand (GCC builds; see
// support/FuzzDriver.h).
//
//   fuzz_xlsx [INPUTS [SEED]]

#include "fuzz/XlsxFuzz.h"

#include "support/FuzzDriver.h"

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const TFuzzRun run = FuzzRunOf(argc, argv);
    StartXlsxFuzzing();
    RunFuzzInputs(run, XlsxFuzzSeeds(), &LLVMFuzzerTestOneInput,
                  "fuzz_xlsx: an input kept the reader busy beyond the time limit\n");
    const TXlsxFuzzTally &tally = XlsxFuzzTally();
    std::printf("fuzz_xlsx: %lld inputs (seed %u), %lld refused with a message, %lld rows read, %lld damaged "
                "cells; no input crashed, hung or read outside its buffers\n",
                tally.Inputs, run.Seed, tally.Refused, tally.Rows, tally.Damaged);
    return 0;
}
