// Reads a 1,000,000-row, 10-column UTF-8 delimited file through TDataReader::ReadData into a
// consumer that only counts, and reports rows per second and MB/s (10^6 bytes per second).
// The file has some quoted values (with the delimiter and doubled quotes inside) and non-ASCII
// names; it is read once with the double quote as quote and once without a quote.
//
// BM_LongLine* read a file whose second row holds one value of 50 MB (on one line, or quoted over
// 50 lines) and report the process's peak resident memory: run each on its own
// (--benchmark_filter), as bench/long-line-memory.sh does, so that the peak is its own.
#include "reader/DataReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace ferrolin;

namespace {

constexpr qint64 Rows = 1000000;
constexpr int Columns = 10;

QString MakeFile()
{
    const QString Name = QDir::tempPath() + QStringLiteral("/ferrolin-datareader-bench.csv");
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(Name));
    QByteArray Block;
    for (qint64 Row = 0; Row < Rows; ++Row) {
        Block += QByteArray::number(Row);
        Block += Row % 7 == 0 ? ",M\xC3\xBCller" : ",Miller";
        Block += Row % 5 == 0 ? ",\"Smith, John \"\"JJ\"\"\"" : ",John";
        Block += ",2026-12-15 19:30:00,12345.67";
        Block += Row % 3 == 0 ? ",\"Some street 12\"" : ",Some street 12";
        Block += ",Springfield,";
        Block += QByteArray::number(Row * 31 % 100000);
        Block += ",active,X\r\n";
        if (Block.size() > (1 << 20)) {
            File.write(Block);
            Block.clear();
        }
    }
    File.write(Block);
    return Name;
}

const QString &BenchFile()
{
    static const QString Name = MakeFile();
    return Name;
}

void ReadDelimited(benchmark::State &State, const QString &Quote)
{
    const QString Name = BenchFile();
    const qint64 Size = QFile(Name).size();

    TReaderConnection C;
    C.ConnectionType = dsText;
    C.SourceFile = Name;
    C.TextLayout.Delimited = true;
    C.TextLayout.Delimiter = QStringLiteral(",");
    C.TextLayout.Quote = Quote;
    C.TextLayout.FileEncoding = ftUTF8;
    C.LineTerminator = QStringLiteral("{CR}+{LF}");
    C.ReadAllData = true;
    C.ReadAllTables = true;
    TFieldMaps Fields(Columns);
    for (int i = 0; i < Columns; ++i)
        Fields[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);

    TDataReader Reader;
    Reader.SetConnection(C);
    Reader.SetSourceFields(Fields);
    qint64 Counted = 0;
    Reader.onSetData = [&Counted](const TTrValues &) { ++Counted; };

    qint64 TotalRows = 0;
    qint64 TotalBytes = 0;
    for (auto _ : State) {
        Counted = 0;
        if (!Reader.ReadData() || Counted != Rows)
            State.SkipWithError("the file was not read whole");
        TotalRows += Counted;
        TotalBytes += Size;
    }
    State.counters["rows/s"] = benchmark::Counter(double(TotalRows), benchmark::Counter::kIsRate);
    State.counters["MB/s"] = benchmark::Counter(double(TotalBytes) / 1e6, benchmark::Counter::kIsRate);
}

void BM_ReadDataQuoted(benchmark::State &State)
{
    ReadDelimited(State, QStringLiteral("\""));
}

void BM_ReadDataUnquoted(benchmark::State &State)
{
    ReadDelimited(State, QString());
}

constexpr qint64 LongValueBytes = 50 * 1000 * 1000;

// A header line, a row whose second value holds LongValueBytes letters, and a short row. Quoted
// puts the long value in double quotes and breaks it into lines of 1 MB.
QString MakeLongLineFile(bool Quoted)
{
    const QString Name =
        QDir::tempPath() + QStringLiteral("/ferrolin-longline-bench-%1.csv").arg(Quoted ? 1 : 0);
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(Name));
    File.write("id,note,tail\r\n1,");
    if (Quoted)
        File.write("\"");
    const qint64 Piece = 1000 * 1000;
    const QByteArray Letters(Piece - 2, 'x');
    for (qint64 Done = 0; Done < LongValueBytes; Done += Piece)
        File.write(Letters + (Quoted ? "\r\n" : "xx"));
    if (Quoted)
        File.write("\"");
    File.write(",end\r\n2,short,end\r\n");
    return Name;
}

void ReadLongLine(benchmark::State &State, bool Quoted)
{
    const QString Name = MakeLongLineFile(Quoted);
    TReaderConnection C;
    C.ConnectionType = dsText;
    C.SourceFile = Name;
    C.TextLayout.Delimited = true;
    C.TextLayout.Delimiter = QStringLiteral(",");
    C.TextLayout.Quote = Quoted ? QStringLiteral("\"") : QString();
    C.TextLayout.FileEncoding = ftUTF8;
    C.LineTerminator = QStringLiteral("{CR}+{LF}");
    C.HeaderLines = 1;
    C.ReadAllData = true;
    C.ReadAllTables = true;
    TFieldMaps Fields(3);
    for (int i = 0; i < 3; ++i)
        Fields[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);

    TDataReader Reader;
    Reader.SetConnection(C);
    Reader.SetSourceFields(Fields);
    qint64 Longest = 0;
    Reader.onSetData = [&Longest](const TTrValues &Row) {
        Longest = std::max(Longest, Row[1].StrValue.size());
    };
    for (auto _ : State) {
        if (!Reader.ReadData() || Longest < LongValueBytes)
            State.SkipWithError("the long value was not read whole");
    }
    QFile::remove(Name);
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    State.counters["value MB"] = double(Longest) / 1e6;
    State.counters["peak MB"] = double(Usage.ru_maxrss) * 1024 / 1e6;
}

void BM_LongLineUnquoted(benchmark::State &State)
{
    ReadLongLine(State, false);
}

void BM_LongLineQuotedOverLines(benchmark::State &State)
{
    ReadLongLine(State, true);
}

BENCHMARK(BM_ReadDataQuoted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDataUnquoted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongLineUnquoted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LongLineQuotedOverLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
