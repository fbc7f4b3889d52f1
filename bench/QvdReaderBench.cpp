// Reads a 1,000,000-row, 5-field QVD file (written by our writer: a key of a million distinct values,
// a text of 10,000, a category of 20, an amount of 1,000 and a date of 365) into a consumer that
// only counts, and reports rows per second: through the data reader's QVD source in both of its
// modes (symbols in memory; symbols in a temporary file), and through the file object alone.
#include "connectors/QVDLib.h"
#include "reader/DataReader.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

using namespace ferrolin;

namespace {

constexpr qint64 Rows = 1000000;

QString MakeFile()
{
    const QString name = QDir::tempPath() + QStringLiteral("/ferrolin-qvd-bench.qvd");
    TQvdFile out;
    out.SetFileName(name);
    out.TableName = QStringLiteral("Bench");
    out.SetNumberOfFields(5);
    const char *names[] = {"Id", "Customer", "Category", "Amount", "Day"};
    const TZelFieldType classes[] = {zftFloat, zftString, zftString, zftFloat, zftDate};
    for (int i = 0; i < 5; ++i) {
        out.Fields[size_t(i)].FieldName = QString::fromLatin1(names[i]);
        out.Fields[size_t(i)].ValFieldType = classes[i];
    }
    out.StartWriting();
    for (qint64 row = 0; row < Rows; ++row) {
        out.AssignFieldValueString(0, QString::number(row));
        out.AssignFieldValueString(1, QStringLiteral("Customer %1").arg(row * 7919 % 10000));
        out.AssignFieldValueString(2, QStringLiteral("Category %1").arg(row % 20));
        out.AssignFieldValueString(3, QStringLiteral("%1.25").arg(row % 1000));
        out.AssignFieldValueString(4, QStringLiteral("2016-%1-%2 00:00:00.000")
                                          .arg(1 + row % 12, 2, 10, QLatin1Char('0'))
                                          .arg(1 + row % 28, 2, 10, QLatin1Char('0')));
        out.WriteRecord();
    }
    out.FinishWriting();
    return name;
}

const QString &BenchFile()
{
    static const QString name = MakeFile();
    return name;
}

void ReadThroughReader(benchmark::State &State, bool ReduceMemory)
{
    TReaderConnection connection;
    connection.ConnectionType = dsQVD;
    connection.SourceFile = BenchFile();
    connection.ReadAllData = true;
    connection.ReadAllTables = true;
    connection.ReduceMemory = ReduceMemory;
    TDataReader reader;
    reader.SetConnection(connection);
    qint64 counted = 0;
    reader.onSetData = [&counted](const TTrValues &) { ++counted; };
    qint64 total = 0;
    for (auto _ : State) {
        counted = 0;
        if (!reader.ReadData() || counted != Rows)
            State.SkipWithError("the file was not read whole");
        total += counted;
    }
    State.counters["rows/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void BM_QvdSourceValues(benchmark::State &State)
{
    ReadThroughReader(State, false);
}

void BM_QvdSourcePointers(benchmark::State &State)
{
    ReadThroughReader(State, true);
}

void BM_QvdFileValues(benchmark::State &State)
{
    qint64 total = 0;
    for (auto _ : State) {
        TQvdFile qvd;
        qvd.SetFileName(BenchFile());
        qvd.ReadHeader();
        qvd.ReadValues();
        TTrValues row(5);
        qint64 counted = 0;
        for (bool more = true; more; ++counted)
            more = qvd.ReadRecord(row);
        if (counted != Rows)
            State.SkipWithError("the file was not read whole");
        total += counted;
    }
    State.counters["rows/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_QvdSourceValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QvdSourcePointers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QvdFileValues)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
