// The driver of the line splitters' fuzz harness where libFuzzer is not at hand (GCC builds).
//
//   fuzz_splitters [INPUTS [SEED]]
//   fuzz_splitters --seeds DIR      (writes the seeds into DIR, for the libFuzzer target's corpus)

#include "fuzz/SplitFuzz.h"

#include "support/FuzzDriver.h"

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const std::vector<QByteArray> seeds = SplitFuzzSeeds();
    bool failed = false;
    if (WriteFuzzSeedsIfAsked(argc, argv, seeds, failed))
        return failed ? 1 : 0;
    const TFuzzRun run = FuzzRunOf(argc, argv);
    RunFuzzInputs(run, seeds, &LLVMFuzzerTestOneInput,
                  "fuzz_splitters: an input kept the splitters busy beyond the time limit\n");
    const TSplitFuzzTally &tally = SplitFuzzTally();
    std::printf(
        "fuzz_splitters: %lld inputs (seed %u): %lld fixed width, %lld plain, %lld quoted, %lld quoted "
        "over lines (%lld joined lines, %lld left open); every split gave the former splitter's values, "
        "no input crashed, hung or read outside its buffers\n",
        tally.Inputs, run.Seed, tally.FixedWidth, tally.Plain, tally.Quoted, tally.Multiline, tally.Joined,
        tally.Unterminated);
    return 0;
}
