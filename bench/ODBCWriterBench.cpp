// Rows per second of the ODBC write path: every row of a comma-separated file (8 columns, no
// quoting) inserted into bench_rows through the ODBC writer in one transaction, as the import engine
// drives it (values as text, validation and binding per field, one execution per row).
//
// Environment: FERROLIN_BENCH_TARGET is the data source or ODBC connection string,
// FERROLIN_BENCH_USER and FERROLIN_BENCH_PASSWORD its logon, FERROLIN_BENCH_CSV the data file.
// bench/odbc-writer-bench.sh prepares them and times the native loaders on the same data.

#include "foundation/ZelSettings.h"
#include "writers/ODBCImporterDMUn.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdlib>
#include <stdexcept>

using namespace ferrolin;

namespace {

QString Env(const char *Name)
{
    const char *Value = std::getenv(Name);
    return Value ? QString::fromUtf8(Value) : QString();
}

std::vector<QStringList> ReadRows(const QString &Path)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open FERROLIN_BENCH_CSV");
    std::vector<QStringList> Rows;
    while (!File.atEnd())
        Rows.push_back(QString::fromUtf8(File.readLine()).trimmed().split(QLatin1Char(',')));
    return Rows;
}

void OdbcInsert(benchmark::State &State)
{
    InitZelSettings();
    static const std::vector<QStringList> Rows = ReadRows(Env("FERROLIN_BENCH_CSV"));
    TWriterConnection C;
    C.ConnectionType = dtODBC;
    C.ServerName = Env("FERROLIN_BENCH_TARGET");
    C.UserName = Env("FERROLIN_BENCH_USER");
    C.Password = Env("FERROLIN_BENCH_PASSWORD");
    C.TargetTable = QStringLiteral("bench_rows");
    for (auto _ : State) {
        State.PauseTiming();
        TODBCImporterDM Clear;
        Clear.SetConnection(C);
        QString Error;
        if (!Clear.StartSqlScript(Error) ||
            !Clear.ExecSql(QStringLiteral("DELETE FROM bench_rows"), 0, Error)) {
            State.SkipWithError(Error.toUtf8().constData());
            return;
        }
        Clear.EndSqlScript(Error);
        State.ResumeTiming();

        TODBCImporterDM W;
        W.SetConnection(C);
        TZELFieldDefs Fields = W.GetFieldsForTable(C.TargetTable);
        for (TZELFieldDef &F : Fields)
            F.MappingType = fmtMappedTo;
        W.SetFieldsList(Fields, C.TargetTable);
        if (!W.StartLoad(TWriterLoadSettings(), Error)) {
            State.SkipWithError(Error.toUtf8().constData());
            return;
        }
        int Failed = 0;
        for (const QStringList &Row : Rows) {
            bool Accepted = true;
            for (size_t I = 0; I < Fields.size() && Accepted; ++I) {
                TZELFieldDef &F = Fields[I];
                F.StrValue = I < size_t(Row.size()) ? Row[qsizetype(I)] : QString();
                F.ValueIsNull = false;
                F.AnsiStrValue = StringToAnsi(F.StrValue);
                Accepted = W.AssignFieldValue(F);
            }
            Failed += Accepted && W.LoadData() ? 0 : 1;
        }
        const TWriterLoadOutcome Outcome = W.FinishLoad(false);
        Error = Outcome.Error;
        if (!Outcome.Finished || Failed > 0) {
            State.SkipWithError(
                (QString::number(Failed) + QStringLiteral(" rows failed ") + Error).toUtf8().constData());
            return;
        }
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Rows.size()));
    State.counters["rows/s"] =
        benchmark::Counter(double(State.iterations()) * double(Rows.size()), benchmark::Counter::kIsRate);
}

BENCHMARK(OdbcInsert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
