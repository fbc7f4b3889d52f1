// The driver of the XML walk's fuzz harness where libFuzzer is not at hand (GCC builds): the seeds
// mutated INPUTS times, each handed to the harness. Besides what stops every fuzz driver, a walk of
// the stream that differs from the walk of the tree stops the run.
//
//   fuzz_xml [INPUTS [SEED]]
//   fuzz_xml FILE...       (the inputs the files hold, as they are)

#include "fuzz/XmlFuzz.h"

#include "support/FuzzDriver.h"

#include <QFile>

#include <cstdio>

using namespace ferrolin::test;

int main(int argc, char **argv)
{
    StartXmlFuzzing();
    if (argc > 1 && QFile::exists(QString::fromLocal8Bit(argv[1]))) {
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
    const TFuzzRun run = FuzzRunOf(argc, argv);
    RunFuzzInputs(run, XmlFuzzSeeds(), &LLVMFuzzerTestOneInput,
                  "fuzz_xml: an input kept the walk busy beyond the time limit\n");
    const TXmlFuzzTally &tally = XmlFuzzTally();
    std::printf("fuzz_xml: %lld inputs (seed %u), %lld refused with a message, %lld walks, %lld rows; no "
                "input crashed, hung, read outside its buffers or walked otherwise than its tree\n",
                tally.Inputs, run.Seed, tally.Refused, tally.Walks, tally.Rows);
    return 0;
}
