// The driver of the JSON reader's fuzz harness where libFuzzer is not at hand (GCC builds; see
// support/FuzzDriver.h).
//
//   fuzz_json [INPUTS [SEED]]

#include "fuzz/JsonFuzz.h"

#include "support/FuzzDriver.h"

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    StartJsonFuzzing();
    return RunMutatedSeeds(argc, argv, JsonFuzzSeeds(), [](long long Inputs, quint32 Seed) {
        const TJsonFuzzTally &tally = JsonFuzzTally();
        std::printf("fuzz_json: %lld inputs (seed %u), %lld reads refused with a message, %lld rows read; no "
                    "input crashed, hung or read outside its buffers\n",
                    Inputs, Seed, tally.Refused, tally.Rows);
    });
}
