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
    const QString Name = QDir::tempPath() + QStringLiteral("/ferrolin-bench-%1.txt").arg(int(Encoding));
    if (QFile::exists(Name) && QFile(Name).size() >= TargetSize)
        return Name;
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(Name));
    const QByteArray Umlaut = Encoding == ftAsci ? QByteArray("M\xFCller") : QByteArray("M\xC3\xBCller");
    QByteArray Block;
    qint64 Written = 0;
    for (qint64 Row = 0; Written < TargetSize; ++Row) {
        Block += QByteArray::number(Row) + "\t" + (Row % 7 == 0 ? Umlaut : QByteArray("Miller")) +
                 "\tJohn\t2026-12-15 19:30:00\t12345.67\tSome street 12\tSpringfield\t" +
                 QByteArray::number(Row * 31 % 100000) + "\tactive\tX\r\n";
        if (Block.size() > (1 << 20)) {
            if (Encoding == ftUTF16LSB) {
                const QString Text = QString::fromUtf8(Block);
                Block = QByteArray(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
            }
            File.write(Block);
            Written += Block.size();
            Block.clear();
        }
    }
    return Name;
}

void ReadLines(benchmark::State &State, TZelFileEncoding Encoding, bool ReuseLine)
{
    const QString Name = MakeFile(Encoding);
    qint64 Bytes = 0;
    qint64 Chars = 0;
    for (auto _ : State) {
        TzelFileReader Reader(Name, 1048576);
        Reader.Encoding = Encoding;
        Reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
        Reader.StartReading();
        QString Line;
        while (!Reader.Eof()) {
            if (ReuseLine)
                Reader.ReadLine(Line);
            else
                Line = Reader.ReadLine();
            Chars += Line.size();
        }
        Bytes += Reader.Size();
    }
    benchmark::DoNotOptimize(Chars);
    State.counters["MB/s"] = benchmark::Counter(double(Bytes) / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(ReadLines, Utf8, ftUTF8, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, Utf8NewString, ftUTF8, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, Ansi, ftAsci, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, AnsiNewString, ftAsci, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, Utf16, ftUTF16LSB, true)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
