// The driver of the text file reader's fuzz harness where libFuzzer is not at hand (GCC builds).
//
//   fuzz_file_reader [INPUTS [SEED]]
//   fuzz_file_reader --seeds DIR      (writes the seeds into DIR, for the libFuzzer target's corpus)

#include "fuzz/FileReaderFuzz.h"

#include "support/FuzzDriver.h"

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    const std::vector<QByteArray> seeds = FileReaderFuzzSeeds();
    bool failed = false;
    if (WriteFuzzSeedsIfAsked(argc, argv, seeds, failed))
        return failed ? 1 : 0;
    const TFuzzRun run = FuzzRunOf(argc, argv);
    RunFuzzInputs(run, seeds, &LLVMFuzzerTestOneInput,
                  "fuzz_file_reader: an input kept the file reader busy beyond the time limit\n");
    const TFileReaderFuzzTally &tally = FileReaderFuzzTally();
    std::printf(
        "fuzz_file_reader: %lld inputs (seed %u), %lld lines: %lld files read as UTF-8, %lld in the code "
        "page, %lld in an encoding of their mark; every line and line end was the reference's, no input "
        "crashed, hung or read outside its buffers\n",
        tally.Inputs, run.Seed, tally.Lines, tally.Utf8, tally.Ansi, tally.OtherEncoding);
    return 0;
}
