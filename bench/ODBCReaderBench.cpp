// Rows per second of the ODBC cursor over 1,000,000 rows of 8 columns, from PostgreSQL and from
// SQLite, with block fetch (500 rows per driver call) and row by row (DisableBulkFetch); and of
// the whole read driver (ReadData of the ODBC source, block fetch) into a counting consumer, whose
// own cost is the difference to the cursor's block-fetch figure.
//
// PostgreSQL is the test server of tests/servers: start it first, from the build folder:
//   bash ../tests/servers/pg-start.sh test-servers && ./bin/ODBCReaderBench
//   bash ../tests/servers/pg-stop.sh test-servers
// FERROLIN_TEST_SERVERS names another servers folder; without a PostgreSQL server only SQLite runs.
#include "foundation/ZelTypes.h"
#include "odbc/ODBCUnStatements.h"
#include "odbc/ZelODBCReader.h"
#include "reader/DataReader.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>

using namespace ferrolin;

namespace {

constexpr int Rows = 1000000;

QString serversDir()
{
    // An unset and an empty variable both give test-servers below the current folder.
    const QByteArray dir = qgetenv("FERROLIN_TEST_SERVERS");
    return QDir(dir.isEmpty() ? QStringLiteral("test-servers") : QString::fromLocal8Bit(dir)).absolutePath();
}

// The PostgreSQL reader configuration of the running test server, or none.
bool postgresConnection(TReaderConnection &C)
{
    QFile file(serversDir() + QStringLiteral("/postgres.env"));
    // Without the file main leaves PostgreSQL out. Only the file is checked here: if the
    // connection fails later, exec ends the program.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QHash<QString, QString> facts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Splits at the first equals sign, so a value may hold more of them: dsn=Driver=X gives
        // the key dsn and the value Driver=X. Blank lines and lines that start with the sign are
        // left out.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            facts.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    C.ConnectionType = dsODBC;
    C.Logon.Server = facts.value(QStringLiteral("dsn"));
    C.Logon.UserName = facts.value(QStringLiteral("user"));
    C.Logon.Password = facts.value(QStringLiteral("password"));
    // Missing keys read as empty strings, but only an empty dsn counts as no server.
    return !C.Logon.Server.isEmpty();
}

// Runs the statements in order over one connection of its own. An error ends the whole program
// with status 1, before main gets to running benchmarks, so none is measured on a table that is
// only partly filled.
void exec(const TReaderConnection &C, const QStringList &Statements)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString error;
    if (!OdbcConnect(env, dbc, C.Logon.Server, C.Logon.UserName, C.Logon.Password, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    for (const QString &sql : Statements) {
        if (!OdbcExecSql(dbc, sql, error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(80)), qPrintable(error));
            std::exit(1);
        }
    }
    OdbcDisconnect(env, dbc);
}

const QString Query = QStringLiteral("SELECT id, qty, big, amount, name, code, d, ts FROM bench_rows");

void fillPostgres(const TReaderConnection &C)
{
    // The server keeps the table between runs, hence the drop first. The bigint cast is needed
    // because i * 1000003 leaves the 32-bit range from i = 2148 on. NUMERIC(12,2) rounds i / 7.0
    // when storing, so i = 1 gives 0.14. ANALYZE comes last because it samples the rows present.
    exec(C, {QStringLiteral("DROP TABLE IF EXISTS bench_rows"),
             QStringLiteral(
                 "CREATE TABLE bench_rows (id INTEGER, qty INTEGER, big BIGINT, amount NUMERIC(12,2), "
                 "name VARCHAR(30), code VARCHAR(10), d DATE, ts TIMESTAMP)"),
             QStringLiteral(
                 "INSERT INTO bench_rows SELECT i, i % 1000, i * 1000003::bigint, i / 7.0, 'customer ' || i, "
                 "'C' || (i % 97), DATE '2024-01-01' + (i % 365), TIMESTAMP '2024-01-01 12:00:00' + "
                 "(i || ' seconds')::interval FROM generate_series(1, %1) AS s(i)")
                 .arg(Rows),
             QStringLiteral("ANALYZE bench_rows")});
}

void fillSqlite(const TReaderConnection &C)
{
    // No drop is needed, as main puts the file in a new temporary folder. SQLite does not enforce
    // the scale of NUMERIC(12,2), so the statement rounds by itself. The recursion adds i + 1
    // while i is below the limit: 999,999 still yields 1,000,000, which yields nothing more, so
    // exactly Rows rows arise.
    exec(C, {QStringLiteral(
                 "CREATE TABLE bench_rows (id INTEGER, qty INTEGER, big BIGINT, amount NUMERIC(12,2), "
                 "name VARCHAR(30), code VARCHAR(10), d DATE, ts TIMESTAMP)"),
             QStringLiteral(
                 "INSERT INTO bench_rows WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                 "WHERE i < %1) SELECT i, i % 1000, i * 1000003, round(i / 7.0, 2), 'customer ' || i, "
                 "'C' || (i % 97), date('2024-01-01', '+' || (i % 365) || ' days'), "
                 "datetime('2024-01-01 12:00:00', '+' || i || ' seconds') FROM s")
                 .arg(Rows)});
}

// Runs ReadOnce (the rows it read, -1 when it failed) once per iteration and reports the rate.
template<typename F>
void measure(benchmark::State &State, F ReadOnce)
{
    qint64 rows = 0;
    for (auto _ : State) {
        const qint64 n = ReadOnce();
        if (n != Rows) {
            // SkipWithError does not leave the loop by itself, so the return is needed.
            State.SkipWithError(n < 0 ? "Prepare failed" : "wrong row count");
            return;
        }
        rows += n;
    }
    State.SetItemsProcessed(rows);
    State.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

void readAll(benchmark::State &State, TReaderConnection C, bool DisableBulkFetch)
{
    C.DisableBulkFetch = DisableBulkFetch;
    // Each iteration uses a new reader, so Prepare and Finish count in the time as well as the
    // fetching.
    measure(State, [&C]() -> qint64 {
        TODBCReader reader;
        reader.setConnection(C);
        reader.setStatement(Query);
        if (!reader.Prepare())
            return -1;
        TTrValues row(reader.FieldDescs.size());
        qint64 n = 0;
        while (reader.ReadRecord(row))
            ++n;
        reader.Finish();
        return n;
    });
}

void readThroughDriver(benchmark::State &State, TReaderConnection C)
{
    C.SelectStatement = Query;
    C.ReadAllData = true;
    measure(State, [&C]() -> qint64 {
        TDataReader reader;
        reader.SetConnection(C);
        // This path does not return -1: a read that stops early shows up in measure as a wrong row
        // count.
        qint64 n = 0;
        reader.onSetData = [&n](const TTrValues &) { ++n; };
        reader.ReadData();
        return n;
    });
}

} // namespace

int main(int argc, char **argv)
{
    setlocale(LC_ALL, "");
    const QString odbc = serversDir() + QStringLiteral("/odbc");
    // The last argument 0 keeps a value the caller has already set. Both variables have to be in
    // place before fillSqlite makes the first connection, since the driver manager finds drivers
    // and data sources through them.
    setenv("ODBCSYSINI", odbc.toLocal8Bit().constData(), 0);
    setenv("ODBCINI", (odbc + QStringLiteral("/odbc.ini")).toLocal8Bit().constData(), 0);

    // Deleted with the database in it when main returns, which is after the benchmarks have run.
    QTemporaryDir dir;
    TReaderConnection sqlite;
    sqlite.ConnectionType = dsODBC;
    sqlite.Logon.Server =
        QStringLiteral("Driver=SQLite3;Database=") + dir.path() + QStringLiteral("/bench.db");
    fillSqlite(sqlite);
    // Iterations(2) fixes the count, so the library makes no trial runs to choose one; each case
    // reads 2,000,000 rows.
    for (bool disable : {false, true})
        benchmark::RegisterBenchmark(disable ? "SQLite/RowByRow" : "SQLite/BlockFetch", readAll, sqlite,
                                     disable)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    benchmark::RegisterBenchmark("SQLite/ReadData", readThroughDriver, sqlite)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);

    TReaderConnection pg;
    if (postgresConnection(pg)) {
        fillPostgres(pg);
        for (bool disable : {false, true})
            benchmark::RegisterBenchmark(disable ? "PostgreSQL/RowByRow" : "PostgreSQL/BlockFetch", readAll,
                                         pg, disable)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        benchmark::RegisterBenchmark("PostgreSQL/ReadData", readThroughDriver, pg)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    } else {
        std::fprintf(stderr, "no PostgreSQL test server in %s: only SQLite runs\n", qPrintable(serversDir()));
    }
    // The tables are filled by now, so a filter on the command line saves the reading but not the
    // filling.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
