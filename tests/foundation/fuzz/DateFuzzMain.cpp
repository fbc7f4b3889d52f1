// The driver of the date masks' fuzz harness where libFuzzer is not at hand (GCC builds).
//
//   fuzz_dates [INPUTS [SEED]]
//   fuzz_dates --seeds DIR      (writes the seeds into DIR, for the libFuzzer target's corpus)

#include "fuzz/DateFuzz.h"

#include "support/FuzzDriver.h"

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const std::vector<QByteArray> seeds = DateFuzzSeeds();
    bool failed = false;
    if (WriteFuzzSeedsIfAsked(argc, argv, seeds, failed))
        return failed ? 1 : 0;
    const TFuzzRun run = FuzzRunOf(argc, argv);
    RunFuzzInputs(run, seeds, &LLVMFuzzerTestOneInput,
                  "fuzz_dates: an input kept the date read busy beyond the time limit\n");
    const TDateFuzzTally &tally = DateFuzzTally();
    std::printf(
        "fuzz_dates: %lld inputs (seed %u), %lld read in place, %lld refused by the mask's parser, %lld "
        "left to it; every read in place gave the parser's parts and the writers' texts, no input "
        "crashed, hung or read outside its buffers\n",
        tally.Inputs, run.Seed, tally.ReadInPlace, tally.Refused, tally.LeftToParser);
    return 0;
}
