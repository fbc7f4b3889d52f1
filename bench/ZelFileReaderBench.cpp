// Reads a 100 MB delimited file line by line with TzelFileReader, as the text sources do, and
// reports the throughput in MB/s (10^6 bytes per second) for UTF-8, the 8-bit code page and
// UTF-16 little-endian.
#include "foundation/ZelFileReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

using namespace ferrolin;

namespace {

constexpr qint64 TargetSize = 100 * 1000 * 1000;

// A tab-delimited file of ten fields per line, CR LF line ends; every seventh line holds a
// non-ASCII name.
QString MakeFile(TZelFileEncoding Encoding)
{
    // The encoding's number is part of the name, so each encoding keeps its own file.
    const QString name = QDir::tempPath() + QStringLiteral("/ferrolin-bench-%1.txt").arg(int(Encoding));
    // A file below the target size, such as one left by an interrupted run, is written again from
    // the start.
    if (QFile::exists(name) && QFile(name).size() >= TargetSize)
        return name;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(name));
    // The ü is one byte in the 8-bit file and two in UTF-8. The UTF-16 case also starts from the
    // UTF-8 bytes, which are converted block by block below.
    const QByteArray umlaut = Encoding == ftAsci ? QByteArray("M\xFCller") : QByteArray("M\xC3\xBCller");
    QByteArray block;
    qint64 written = 0;
    // written grows only when a block is flushed, so the loop can end only just after a flush. The
    // block is then empty and the file ends with a whole line.
    for (qint64 row = 0; written < TargetSize; ++row) {
        block += QByteArray::number(row) + "\t" + (row % 7 == 0 ? umlaut : QByteArray("Miller")) +
                 "\tJohn\t2026-12-15 19:30:00\t12345.67\tSome street 12\tSpringfield\t" +
                 QByteArray::number(row * 31 % 100000) + "\tactive\tX\r\n";
        if (block.size() > (1 << 20)) {
            if (Encoding == ftUTF16LSB) {
                const QString text = QString::fromUtf8(block);
                // utf16() yields two bytes per code unit in the host's byte order, hence size() *
                // 2. The byte array copies them, as text ends with this scope.
                block = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            }
            file.write(block);
            written += block.size();
            block.clear();
        }
    }
    return name;
}

void ReadLines(benchmark::State &State, TZelFileEncoding Encoding, bool ReuseLine)
{
    const QString name = MakeFile(Encoding);
    qint64 bytes = 0;
    qint64 chars = 0;
    for (auto _ : State) {
        TzelFileReader reader(name, 1048576);
        reader.Encoding = Encoding;
        reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
        reader.StartReading();
        QString line;
        while (!reader.Eof()) {
            // Compares filling one string again and again with receiving a new string for each
            // line.
            if (ReuseLine)
                reader.ReadLine(line);
            else
                line = reader.ReadLine();
            chars += line.size();
        }
        bytes += reader.Size();
    }
    benchmark::DoNotOptimize(chars);
    State.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

// The rate uses elapsed time rather than CPU time, so waiting for the disk counts.
BENCHMARK_CAPTURE(ReadLines, Utf8, ftUTF8, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, Utf8NewString, ftUTF8, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, Ansi, ftAsci, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, AnsiNewString, ftAsci, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, Utf16, ftUTF16LSB, true)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
