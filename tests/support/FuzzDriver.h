#pragma once

// What the fuzz harnesses share: the folder their inputs are written to, the seeds an empty
// libFuzzer corpus starts from, and the driver that stands in for libFuzzer where it is not at hand
// (GCC builds): the seeds mutated INPUTS times, each handed to the harness, one input stopped by
// the time limit. Built with the address and undefined-behaviour sanitizers, so a read outside a
// buffer, an overflow or any other undefined step stops the run.
//
//   NAME [INPUTS [SEED]]

#include "support/FuzzMutator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);

namespace ferrolin::test {

inline void WriteFuzzInput(const QString &Path, QByteArrayView Bytes)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s cannot be written\n", qPrintable(Path));
        std::abort();
    }
    file.write(Bytes.data(), Bytes.size());
}

// A folder of its own for the inputs of harness Name, in memory where it can be had: every input is
// written to a file. Left behind only when a run stops on a fault: the input being read is there.
inline QString StartFuzzInputs(const char *Name)
{
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/ferrolin-%1-XXXXXX").arg(QLatin1String(Name)));
    temp.setAutoRemove(false);
    static QString dir;
    dir = temp.path();
    std::atexit([] { QDir(dir).removeRecursively(); });
    std::printf("%s: inputs in %s\n", Name, qPrintable(dir));
    std::fflush(stdout);
    return dir;
}

// An empty corpus folder among libFuzzer's arguments gets the seeds.
inline void SeedEmptyCorpus(int Argc, char **Argv, const std::vector<QByteArray> &Seeds)
{
    for (int i = 1; i < Argc; ++i) {
        const QString arg = QString::fromLocal8Bit(Argv[i]);
        const QDir corpus(arg);
        if (arg.startsWith(QLatin1Char('-')) || !corpus.exists() || !corpus.isEmpty())
            continue;
        int n = 0;
        for (const QByteArray &seed : Seeds)
            WriteFuzzInput(corpus.filePath(QStringLiteral("seed%1").arg(++n)), seed);
    }
}

// The driver's main: Report prints what the inputs came to.
inline int RunMutatedSeeds(int Argc, char **Argv, const std::vector<QByteArray> &Seeds,
                           const std::function<void(long long Inputs, quint32 Seed)> &Report)
{
    // Seconds one input may take.
    constexpr unsigned timeLimit = 20;
    const long long inputs = Argc > 1 ? std::atoll(Argv[1]) : 1000;
    const quint32 seed = Argc > 2 ? quint32(std::strtoul(Argv[2], nullptr, 10)) : 20160101u;
    std::signal(SIGALRM, [](int) {
        static const char text[] = "an input kept the reader busy beyond the time limit\n";
        (void)!::write(2, text, sizeof text - 1);
        std::_Exit(3);
    });
    TMutator mutator(seed);
    for (long long i = 0; i < inputs; ++i) {
        const QByteArray input = mutator.Mutate(Seeds[size_t(mutator.Below(int(Seeds.size())))], Seeds);
        ::alarm(timeLimit);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ::alarm(0);
    }
    Report(inputs, seed);
    return 0;
}

} // namespace ferrolin::test
