// Reads a 100 MB delimited file line by line with TzelFileReader, as the text sources do, and
// reports the throughput in MB/s (10^6 bytes per second) for UTF-8 and for the 8-bit code page.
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
// non-ASCII name (UTF-8 or Windows-1252 bytes).
QString MakeFile(bool Utf8)
{
    const QString Name = QDir::tempPath() + (Utf8 ? QStringLiteral("/ferrolin-bench-utf8.txt")
                                                  : QStringLiteral("/ferrolin-bench-ansi.txt"));
    if (QFile::exists(Name) && QFile(Name).size() >= TargetSize)
        return Name;
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(Name));
    const QByteArray Umlaut = Utf8 ? QByteArray("M\xC3\xBCller") : QByteArray("M\xFCller");
    QByteArray Block;
    qint64 Written = 0;
    for (qint64 Row = 0; Written < TargetSize; ++Row) {
        Block += QByteArray::number(Row) + "\t" + (Row % 7 == 0 ? Umlaut : QByteArray("Miller")) +
                 "\tJohn\t2026-12-15 19:30:00\t12345.67\tSome street 12\tSpringfield\t" +
                 QByteArray::number(Row * 31 % 100000) + "\tactive\tX\r\n";
        if (Block.size() > (1 << 20)) {
            File.write(Block);
            Written += Block.size();
            Block.clear();
        }
    }
    File.write(Block);
    return Name;
}

void ReadLines(benchmark::State &State, bool Utf8, bool ReuseLine)
{
    const QString Name = MakeFile(Utf8);
    qint64 Bytes = 0;
    qint64 Chars = 0;
    for (auto _ : State) {
        TzelFileReader Reader(Name, 1048576);
        Reader.Encoding = Utf8 ? ftUTF8 : ftAsci;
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

BENCHMARK_CAPTURE(ReadLines, Utf8, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, Utf8NewString, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, Ansi, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadLines, AnsiNewString, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
