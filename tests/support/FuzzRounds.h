#pragma once

// The rounds of a fuzz harness where libFuzzer is not at hand (GCC builds): Inputs mutations of the
// seeds, each handed to the harness's LLVMFuzzerTestOneInput under a time limit. An input that keeps
// the harness busy beyond it ends the process (exit code 3) with a line naming the harness.

#include "support/FuzzMutator.h"

#include <QByteArray>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);

namespace ferrolin::test {

// Seconds one input may take.
inline constexpr unsigned FuzzTimeLimit = 20;

inline const char *&FuzzHarnessName()
{
    static const char *name = "fuzz";
    return name;
}

inline void OnFuzzAlarm(int)
{
    static const char text[] = ": an input kept the harness busy beyond the time limit\n";
    (void)!::write(2, FuzzHarnessName(), std::strlen(FuzzHarnessName()));
    (void)!::write(2, text, sizeof text - 1);
    std::_Exit(3);
}

inline void RunFuzzRounds(const char *Name, long long Inputs, quint32 Seed,
                          const std::vector<QByteArray> &Seeds)
{
    FuzzHarnessName() = Name;
    std::signal(SIGALRM, OnFuzzAlarm);
    TMutator mutator(Seed);
    for (long long i = 0; i < Inputs; ++i) {
        const QByteArray input = mutator.Mutate(Seeds[size_t(mutator.Below(int(Seeds.size())))], Seeds);
        ::alarm(FuzzTimeLimit);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ::alarm(0);
    }
}

} // namespace ferrolin::test
