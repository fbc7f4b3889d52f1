// The driver of the network parsers' fuzz harness where libFuzzer is not at hand (GCC builds).
//
//   fuzz_net [INPUTS [SEED]]
//   fuzz_net --seeds DIR      (writes the seeds into DIR, for the libFuzzer target's corpus)

#include "fuzz/NetFuzz.h"

#include "support/FuzzDriver.h"

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const std::vector<QByteArray> seeds = NetFuzzSeeds();
    bool failed = false;
    if (WriteFuzzSeedsIfAsked(argc, argv, seeds, failed))
        return failed ? 1 : 0;
    const TFuzzRun run = FuzzRunOf(argc, argv);
    RunFuzzInputs(run, seeds, &LLVMFuzzerTestOneInput,
                  "fuzz_net: an input kept a parser busy beyond the time limit\n");
    const TNetFuzzTally &tally = NetFuzzTally();
    std::printf(
        "fuzz_net: %lld inputs (seed %u), %lld refused with a message, %lld journal entries and %lld FTP "
        "replies read; no input crashed, hung or read outside its buffers\n",
        tally.Inputs, run.Seed, tally.Refused, tally.Entries, tally.Replies);
    return 0;
}
