// The driver of the dBASE reader's fuzz harness where libFuzzer is not at hand (GCC builds): the
// seeds mutated INPUTS times, each handed to the harness. Built with the address and
// undefined-behaviour sanitizers, so a read outside a buffer, an overflow or any other undefined
// step stops the run; so does an input that keeps the reader busy beyond the time limit.
//
//   fuzz_dbf [INPUTS [SEED]]

#include "fuzz/DbfFuzz.h"

#include "support/FuzzMutator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace ferrolin::test;

namespace {

// Seconds one input may take.
constexpr unsigned TimeLimit = 20;

void onAlarm(int)
{
    static const char text[] = "fuzz_dbf: an input kept the reader busy beyond the time limit\n";
    (void)!::write(2, text, sizeof text - 1);
    std::_Exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    const long long inputs = argc > 1 ? std::atoll(argv[1]) : 1000;
    const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 19880101u;
    StartDbfFuzzing();
    std::signal(SIGALRM, onAlarm);
    const std::vector<QByteArray> seeds = DbfFuzzSeeds();
    TMutator mutator(seed);
    for (long long i = 0; i < inputs; ++i) {
        const QByteArray input = mutator.Mutate(seeds[size_t(mutator.Below(int(seeds.size())))], seeds);
        ::alarm(TimeLimit);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ::alarm(0);
    }
    const TDbfFuzzTally &tally = DbfFuzzTally();
    std::printf("fuzz_dbf: %lld inputs (seed %u), %lld refused with a message, %lld records read; no input "
                "crashed, hung or read outside its buffers\n",
                tally.Inputs, seed, tally.Refused, tally.Rows);
    return 0;
}
