// The driver of the JSON reader's fuzz harness where libFuzzer is not at hand (GCC builds; see
// support/FuzzDriver.h).
//
//   fuzz_json [INPUTS [SEED]]

#include "fuzz/JsonFuzz.h"

#include "support/FuzzDriver.h"

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const TFuzzRun run = FuzzRunOf(argc, argv);
    StartJsonFuzzing();
    RunFuzzInputs(run, JsonFuzzSeeds(), &LLVMFuzzerTestOneInput,
                  "fuzz_json: an input kept the reader busy beyond the time limit\n");
    const TJsonFuzzTally &tally = JsonFuzzTally();
    std::printf("fuzz_json: %lld reads (two per input, seed %u), %lld refused with a message, %lld rows read; "
                "no input crashed, hung or read outside its buffers\n",
                tally.Reads, run.Seed, tally.Refused, tally.Rows);
    return 0;
}
