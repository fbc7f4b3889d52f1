// Reads a 1,000,000-row, 10-column UTF-8 delimited file through TDataReader::ReadData into a
// consumer that only counts, and reports rows per second and MB/s (10^6 bytes per second).
// The file has some quoted values (with the delimiter and doubled quotes inside) and non-ASCII
// names; it is read once with the double quote as quote and once without a quote.
#include "reader/DataReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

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
    C.Delimited = true;
    C.Delimiter = QStringLiteral(",");
    C.Quote = Quote;
    C.FileEncoding = ftUTF8;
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

BENCHMARK(BM_ReadDataQuoted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDataUnquoted)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
