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
    const char *value = std::getenv(Name);
    return value ? QString::fromUtf8(value) : QString();
}

std::vector<QStringList> ReadRows(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open FERROLIN_BENCH_CSV");
    std::vector<QStringList> rows;
    while (!file.atEnd())
        rows.push_back(QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(',')));
    return rows;
}

void OdbcInsert(benchmark::State &State)
{
    InitZelSettings();
    static const std::vector<QStringList> rows = ReadRows(Env("FERROLIN_BENCH_CSV"));
    TWriterConnection c;
    c.ConnectionType = dtODBC;
    c.Logon.Server = Env("FERROLIN_BENCH_TARGET");
    c.Logon.UserName = Env("FERROLIN_BENCH_USER");
    c.Logon.Password = Env("FERROLIN_BENCH_PASSWORD");
    c.TargetTable = QStringLiteral("bench_rows");
    for (auto _ : State) {
        State.PauseTiming();
        TODBCImporterDM clear;
        clear.SetConnection(c);
        QString error;
        if (!clear.StartSqlScript(error) ||
            !clear.ExecSql(QStringLiteral("DELETE FROM bench_rows"), 0, error)) {
            State.SkipWithError(error.toUtf8().constData());
            return;
        }
        clear.EndSqlScript(error);
        State.ResumeTiming();

        TODBCImporterDM w;
        w.SetConnection(c);
        TZELFieldDefs fields = w.GetFieldsForTable(c.TargetTable);
        for (TZELFieldDef &f : fields)
            f.MappingType = fmtMappedTo;
        w.SetFieldsList(fields, c.TargetTable);
        if (!w.StartLoad(TWriterLoadSettings(), error)) {
            State.SkipWithError(error.toUtf8().constData());
            return;
        }
        int failed = 0;
        for (const QStringList &row : rows) {
            bool accepted = true;
            for (size_t i = 0; i < fields.size() && accepted; ++i) {
                TZELFieldDef &f = fields[i];
                f.StrValue = i < size_t(row.size()) ? row[qsizetype(i)] : QString();
                f.ValueIsNull = false;
                f.AnsiStrValue = StringToAnsi(f.StrValue);
                accepted = w.AssignFieldValue(f);
            }
            failed += accepted && w.LoadData() ? 0 : 1;
        }
        const TWriterLoadOutcome outcome = w.FinishLoad(false);
        error = outcome.Error;
        if (!outcome.Finished || failed > 0) {
            State.SkipWithError(
                (QString::number(failed) + QStringLiteral(" rows failed ") + error).toUtf8().constData());
            return;
        }
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(rows.size()));
    State.counters["rows/s"] =
        benchmark::Counter(double(State.iterations()) * double(rows.size()), benchmark::Counter::kIsRate);
}

BENCHMARK(OdbcInsert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
