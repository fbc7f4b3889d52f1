// The driver of the .xlsx reader's fuzz harness where libFuzzer is not at hand (GCC builds; see
// support/FuzzDriver.h).
//
//   fuzz_xlsx [INPUTS [SEED]]

#include "fuzz/XlsxFuzz.h"

#include "support/FuzzDriver.h"

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    StartXlsxFuzzing();
    return RunMutatedSeeds(argc, argv, XlsxFuzzSeeds(), [](long long Inputs, quint32 Seed) {
        const TXlsxFuzzTally &tally = XlsxFuzzTally();
        std::printf("fuzz_xlsx: %lld inputs (seed %u), %lld refused with a message, %lld rows read, %lld "
                    "damaged cells; no input crashed, hung or read outside its buffers\n",
                    Inputs, Seed, tally.Refused, tally.Rows, tally.Damaged);
    });
}
