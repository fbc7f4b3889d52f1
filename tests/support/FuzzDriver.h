#pragma once

// The driver of the fuzz harnesses where libFuzzer is not at hand (GCC builds): mutated seeds
// (TMutator) handed to the harness one by one. Built with the address and undefined-behaviour
// sanitizers, so a read outside a buffer, an overflow or any other undefined step stops the run;
// so does an input that keeps the harness busy beyond the time limit.

#include "support/FuzzMutator.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace ferrolin::test {

// How many inputs, and the mutations' seed: "PROGRAM [INPUTS [SEED]]".
struct TFuzzRun
{
    long long Inputs = 1000;
    quint32 Seed = 19880101u;
};

inline TFuzzRun FuzzRunOf(int argc, char **argv)
{
    TFuzzRun run;
    if (argc > 1)
        run.Inputs = std::atoll(argv[1]);
    if (argc > 2)
        run.Seed = quint32(std::strtoul(argv[2], nullptr, 10));
    return run;
}

// "PROGRAM --seeds DIR" writes Seeds into DIR, one file each, for a libFuzzer target's corpus: true
// when asked so, with Failed telling whether a file could not be written.
inline bool WriteFuzzSeedsIfAsked(int argc, char **argv, const std::vector<QByteArray> &Seeds, bool &Failed)
{
    if (argc != 3 || QByteArray(argv[1]) != "--seeds")
        return false;
    Failed = false;
    for (size_t i = 0; i < Seeds.size() && !Failed; ++i) {
        QFile file(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/seed-%1").arg(i));
        Failed = !file.open(QIODevice::WriteOnly) || file.write(Seeds[i]) != Seeds[i].size();
    }
    return true;
}

// Hands Run.Inputs mutations of Seeds to Harness. An input that takes longer than 20 seconds ends
// the process with exit code 3 and Message (a line naming the harness) on the error output.
inline void RunFuzzInputs(const TFuzzRun &Run, const std::vector<QByteArray> &Seeds,
                          int (*Harness)(const uint8_t *Data, size_t Size), const char *Message)
{
    constexpr unsigned TimeLimit = 20;
    static const char *message = nullptr;
    message = Message;
    std::signal(SIGALRM, [](int) {
        (void)!::write(2, message, std::strlen(message));
        std::_Exit(3);
    });
    TMutator mutator(Run.Seed);
    for (long long i = 0; i < Run.Inputs; ++i) {
        const QByteArray input = mutator.Mutate(Seeds[size_t(mutator.Below(int(Seeds.size())))], Seeds);
        ::alarm(TimeLimit);
        Harness(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ::alarm(0);
    }
}

} // namespace ferrolin::test
