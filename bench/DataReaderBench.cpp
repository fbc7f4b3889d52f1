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
    const QString name = QDir::tempPath() + QStringLiteral("/ferrolin-datareader-bench.csv");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(name));
    QByteArray block;
    for (qint64 row = 0; row < Rows; ++row) {
        block += QByteArray::number(row);
        block += row % 7 == 0 ? ",M\xC3\xBCller" : ",Miller";
        block += row % 5 == 0 ? ",\"Smith, John \"\"JJ\"\"\"" : ",John";
        block += ",2026-12-15 19:30:00,12345.67";
        block += row % 3 == 0 ? ",\"Some street 12\"" : ",Some street 12";
        block += ",Springfield,";
        block += QByteArray::number(row * 31 % 100000);
        block += ",active,X\r\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return name;
}

const QString &BenchFile()
{
    static const QString name = MakeFile();
    return name;
}

void ReadDelimited(benchmark::State &State, const QString &Quote)
{
    const QString name = BenchFile();
    const qint64 size = QFile(name).size();

    TReaderConnection c;
    c.ConnectionType = dsText;
    c.SourceFile = name;
    c.TextLayout.Delimited = true;
    c.TextLayout.Delimiter = QStringLiteral(",");
    c.TextLayout.Quote = Quote;
    c.TextLayout.FileEncoding = ftUTF8;
    c.LineTerminator = QStringLiteral("{CR}+{LF}");
    c.ReadAllData = true;
    c.ReadAllTables = true;
    TFieldMaps fields(Columns);
    for (int i = 0; i < Columns; ++i)
        fields[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);

    TDataReader reader;
    reader.SetConnection(c);
    reader.SetSourceFields(fields);
    qint64 counted = 0;
    reader.onSetData = [&counted](const TTrValues &) { ++counted; };

    qint64 totalRows = 0;
    qint64 totalBytes = 0;
    for (auto _ : State) {
        counted = 0;
        if (!reader.ReadData() || counted != Rows)
            State.SkipWithError("the file was not read whole");
        totalRows += counted;
        totalBytes += size;
    }
    State.counters["rows/s"] = benchmark::Counter(double(totalRows), benchmark::Counter::kIsRate);
    State.counters["MB/s"] = benchmark::Counter(double(totalBytes) / 1e6, benchmark::Counter::kIsRate);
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
    const QString name =
        QDir::tempPath() + QStringLiteral("/ferrolin-longline-bench-%1.csv").arg(Quoted ? 1 : 0);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(name));
    file.write("id,note,tail\r\n1,");
    if (Quoted)
        file.write("\"");
    const qint64 piece = 1000 * 1000;
    const QByteArray letters(piece - 2, 'x');
    for (qint64 done = 0; done < LongValueBytes; done += piece)
        file.write(letters + (Quoted ? "\r\n" : "xx"));
    if (Quoted)
        file.write("\"");
    file.write(",end\r\n2,short,end\r\n");
    return name;
}

void ReadLongLine(benchmark::State &State, bool Quoted)
{
    const QString name = MakeLongLineFile(Quoted);
    TReaderConnection c;
    c.ConnectionType = dsText;
    c.SourceFile = name;
    c.TextLayout.Delimited = true;
    c.TextLayout.Delimiter = QStringLiteral(",");
    c.TextLayout.Quote = Quoted ? QStringLiteral("\"") : QString();
    c.TextLayout.FileEncoding = ftUTF8;
    c.LineTerminator = QStringLiteral("{CR}+{LF}");
    c.HeaderLines = 1;
    c.ReadAllData = true;
    c.ReadAllTables = true;
    TFieldMaps fields(3);
    for (int i = 0; i < 3; ++i)
        fields[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);

    TDataReader reader;
    reader.SetConnection(c);
    reader.SetSourceFields(fields);
    qint64 longest = 0;
    reader.onSetData = [&longest](const TTrValues &Row) {
        longest = std::max(longest, Row[1].StrValue.size());
    };
    for (auto _ : State) {
        if (!reader.ReadData() || longest < LongValueBytes)
            State.SkipWithError("the long value was not read whole");
    }
    QFile::remove(name);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    State.counters["value MB"] = double(longest) / 1e6;
    State.counters["peak MB"] = double(usage.ru_maxrss) * 1024 / 1e6;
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
