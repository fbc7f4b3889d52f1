// The driver of the XML walk's fuzz harness where libFuzzer is not at hand (GCC builds): the seeds
// mutated INPUTS times, each handed to the harness. Built with the address and undefined-behaviour
// sanitizers, so a read outside a buffer, a use after free or any other undefined step stops the
// run; so does a walk of the stream that differs from the walk of the tree, and an input that keeps
// the walk busy beyond the time limit.
//
//   fuzz_xml [INPUTS [SEED]]
//   fuzz_xml FILE...       (the inputs the files hold, as they are)

#include "fuzz/XmlFuzz.h"

#include "support/FuzzMutator.h"

#include <QFile>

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
    static const char text[] = "fuzz_xml: an input kept the walk busy beyond the time limit\n";
    (void)!::write(2, text, sizeof text - 1);
    std::_Exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QFile::exists(QString::fromLocal8Bit(argv[1]))) {
        StartXmlFuzzing();
        for (int i = 1; i < argc; ++i) {
            QFile file(QString::fromLocal8Bit(argv[i]));
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray input = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                                   size_t(input.size()));
        }
        std::printf("fuzz_xml: %d inputs walked as their trees\n", argc - 1);
        return 0;
    }
    const long long inputs = argc > 1 ? std::atoll(argv[1]) : 1000;
    const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 19980210u;
    StartXmlFuzzing();
    std::signal(SIGALRM, onAlarm);
    const std::vector<QByteArray> seeds = XmlFuzzSeeds();
    TMutator mutator(seed);
    for (long long i = 0; i < inputs; ++i) {
        const QByteArray input = mutator.Mutate(seeds[size_t(mutator.Below(int(seeds.size())))], seeds);
        ::alarm(TimeLimit);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ::alarm(0);
    }
    const TXmlFuzzTally &tally = XmlFuzzTally();
    std::printf("fuzz_xml: %lld inputs (seed %u), %lld refused with a message, %lld walks, %lld rows; no "
                "input crashed, hung, read outside its buffers or walked otherwise than its tree\n",
                tally.Inputs, seed, tally.Refused, tally.Walks, tally.Rows);
    return 0;
}
