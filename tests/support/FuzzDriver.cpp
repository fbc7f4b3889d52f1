// The driver of a fuzz harness (FuzzDriver.h): libFuzzer's start where the target is built for it
// (FERROLIN_LIBFUZZER), else a program that hands the harness mutated seeds.

#include "support/FuzzDriver.h"

#include "support/FuzzMutator.h"

#include "foundation/ZelAssert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace ferrolin::test {

QString StartFuzzInputs(const char *Name)
{
    // Has to come before QDir::tempPath() below, which reads TMPDIR.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/ferrolin-%1-XXXXXX").arg(QLatin1String(Name)));
    // temp is a local object and would delete the folder on return. The exit handler does it
    // instead, and since abort and _Exit run no exit handlers, the folder outlives a failed check
    // or a hang.
    temp.setAutoRemove(false);
    // Static because the handler's lambda captures nothing. It holds one path, so the function is
    // meant to be called once in a process.
    static QString dir;
    dir = temp.path();
    std::atexit([] { QDir(dir).removeRecursively(); });
    std::printf("%s: inputs in %s\n", Name, qPrintable(dir));
    std::fflush(stdout);
    return dir;
}

void WriteFuzzInput(const QString &Path, QByteArrayView Bytes)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(Bytes.data(), Bytes.size()) != Bytes.size()) {
        std::fprintf(stderr, "%s cannot be written\n", qPrintable(Path));
        std::abort();
    }
}

void FuzzCheck(bool Condition, const char *What)
{
    if (!Condition) {
        std::fprintf(stderr, "%s: %s\n", FuzzHarness.Name, What);
        std::abort();
    }
}

} // namespace ferrolin::test

using namespace ferrolin::test;

namespace {

void StartHarness()
{
    // Checked before Start runs, because the messages and the rounds use these members without
    // testing them for null.
    FERROLIN_ASSERT(FuzzHarness.Name && FuzzHarness.Busy && FuzzHarness.Seeds,
                    "a harness names itself, what an input keeps busy and its seeds");
    if (FuzzHarness.Start)
        FuzzHarness.Start();
}

} // namespace

#ifdef FERROLIN_LIBFUZZER

// An empty corpus folder among libFuzzer's arguments gets the seeds.
extern "C" int LLVMFuzzerInitialize(int *Argc, char ***Argv)
{
    StartHarness();
    for (int i = 1; i < *Argc; ++i) {
        const QString arg = QString::fromLocal8Bit((*Argv)[i]);
        const QDir corpus(arg);
        // Options, paths that are not folders and folders that already hold something are passed
        // over, so a corpus grown in earlier runs is left as it is.
        if (arg.startsWith(QLatin1Char('-')) || !corpus.exists() || !corpus.isEmpty())
            continue;
        int n = 0;
        for (const QByteArray &seed : FuzzHarness.Seeds())
            WriteFuzzInput(corpus.filePath(QStringLiteral("seed%1").arg(++n)), seed);
    }
    return 0;
}

#else

namespace {

// In seconds, for one input and not for the whole round.
constexpr unsigned TimeLimit = 20;

// The alarm is set anew before the input and cancelled after it, so time spent on mutating or
// reading files does not count.
void RunInput(const QByteArray &Input)
{
    ::alarm(TimeLimit);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(Input.constData()), size_t(Input.size()));
    ::alarm(0);
}

// An input that takes longer than the time limit ends the process with exit code 3.
void StopOnHangs()
{
    // Put together before any alarm can go off, since a signal handler must not allocate memory.
    // The handler keeps to write and _Exit, which may be called there.
    static const QByteArray message = QByteArray(FuzzHarness.Name) + ": an input kept " + FuzzHarness.Busy +
                                      " busy beyond the time limit\n";
    std::signal(SIGALRM, [](int) {
        (void)!::write(2, message.constData(), size_t(message.size()));
        std::_Exit(3);
    });
}

// ", 3 refused with a message, 40 rows read".
QByteArray CountsText()
{
    QByteArray text;
    // Unused slots have a null What. The figures are read through their pointers at this moment,
    // so the text is called for only after the last input.
    for (const TFuzzCount &count : FuzzHarness.Counts) {
        if (count.What)
            text += ", " + QByteArray::number(*count.Count) + ' ' + count.What;
    }
    return text;
}

// Checks has to read on after "or". The sentence is true because a failed check, a sanitizer stop
// or a hang ends the process before this is printed.
QByteArray Outcome()
{
    return FuzzHarness.Checks
               ? "no input crashed, hung, read outside its buffers or " + QByteArray(FuzzHarness.Checks)
               : QByteArray("no input crashed, hung or read outside its buffers");
}

} // namespace

// PROGRAM FILE... reads the inputs the files hold; PROGRAM [INPUTS [SEED]] mutations of the seeds.
int main(int argc, char **argv)
{
    StartHarness();
    StopOnHangs();
    // The first argument alone picks the mode: if it names something that exists, all arguments
    // are taken as files, even one called "1000".
    if (argc > 1 && QFile::exists(QString::fromLocal8Bit(argv[1]))) {
        for (int i = 1; i < argc; ++i) {
            QFile file(QString::fromLocal8Bit(argv[i]));
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            RunInput(file.readAll());
        }
        std::printf("%s: %d inputs from files%s; %s\n", FuzzHarness.Name, argc - 1, CountsText().constData(),
                    Outcome().constData());
        return 0;
    }
    const long long inputs = argc > 1 ? std::atoll(argv[1]) : 1000;
    const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 19880101u;
    const std::vector<QByteArray> seeds = FuzzHarness.Seeds();
    TMutator mutator(seed);
    // The pick of the seed and its mutation draw from the same generator, so an input depends on
    // the rounds before it, and the printed seed repeats the whole run. Seeds must not be empty,
    // as one is picked even then.
    for (long long i = 0; i < inputs; ++i)
        RunInput(mutator.Mutate(seeds[size_t(mutator.Below(int(seeds.size())))], seeds));
    std::printf("%s: %lld inputs (seed %u)%s; %s\n", FuzzHarness.Name, inputs, seed, CountsText().constData(),
                Outcome().constData());
    return 0;
}

#endif
