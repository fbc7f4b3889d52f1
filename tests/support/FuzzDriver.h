#pragma once

// The driver of the fuzz harnesses where libFuzzer is not at hand (GCC builds): mutated seeds
// (TMutator) handed to the harness one by one. Built with the address and undefined-behaviour
// sanitizers, so a read outside a buffer, an overflow or any other undefined step stops the run;
// so does an input that keeps the harness busy beyond the time limit. Also what the harnesses that
// read their input from a file share: the folder the inputs go to, and the seeds an empty libFuzzer
// corpus starts from.

#include "support/FuzzMutator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <cstdio>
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

} // namespace ferrolin::test
