#pragma once

// What the fuzz harnesses of the readers of outside input share. A harness is one source file that
// defines LLVMFuzzerTestOneInput and FuzzHarness (its name, seeds, start and tally); FuzzDriver.cpp
// drives it, and ferrolin_fuzz_target (cmake/Ferrolin.cmake) builds the pair and what it reads with
// the address and undefined-behaviour sanitizers, so a read outside a buffer, an overflow or any
// other undefined step stops the run; so does an input that keeps the harness busy beyond 20 seconds.
//
// Built with Clang it is a libFuzzer target, whose start gives an empty corpus folder the seeds:
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
//         -DCMAKE_C_COMPILER=clang -DPython3_EXECUTABLE=/usr/bin/python3   (one command)
//   ninja -C build-fuzz fuzz_dbf
//   mkdir corpus && build-fuzz/bin/fuzz_dbf -runs=100000 -timeout=20 corpus
//
// Built with GCC it hands the harness mutations of its seeds (TMutator), and CTest runs a short round:
//
//   fuzz_dbf [INPUTS [SEED]]     (a long round: fuzz_dbf 100000)
//   fuzz_dbf FILE...             (the inputs the files hold, as they are)

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolin::test {

// One figure of a harness's tally, and what it counts ("rows read").
struct TFuzzCount
{
    const char *What = nullptr;
    const long long *Count = nullptr;
};

struct TFuzzHarness
{
    // The program's name, which begins its messages ("fuzz_dbf").
    const char *Name = nullptr;
    // What an input that takes too long keeps busy ("the reader").
    const char *Busy = nullptr;
    std::vector<QByteArray> (*Seeds)() = nullptr;
    // Before the first input (fixed settings, the folder the inputs go to); none where null.
    void (*Start)() = nullptr;
    // What the inputs came to, for the round's last line ("3 refused with a message, 40 rows read").
    TFuzzCount Counts[4] = {};
    // What else stops the run, for the same line ("walked otherwise than its tree"); none where null.
    const char *Checks = nullptr;
};

// The harness of this program, defined by the harness's source file.
extern const TFuzzHarness FuzzHarness;

// A folder of its own for the inputs of harness Name, in memory where it can be had, for harnesses
// that write every input to a file. Left behind only when a run stops on a fault: the input being
// read is there.
QString StartFuzzInputs(const char *Name);

// Writes Bytes to Path, or stops the run.
void WriteFuzzInput(const QString &Path, QByteArrayView Bytes);

// Stops the run, saying What after the harness's name, unless Condition holds.
void FuzzCheck(bool Condition, const char *What);

} // namespace ferrolin::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
