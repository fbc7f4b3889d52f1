#!/usr/bin/env bash
# The PostgreSQL target's plain add (COPY) against psql \copy of the same file, in one run and on
# the same server: ROWS rows of 10 columns (bench-helpers' data) into a table whose string columns
# are VARCHAR and into one whose string columns are TEXT, each load ROUNDS times, engine and psql
# taking turns. For each load: seconds, rows per second, and the CPU seconds the server spent
# (postmaster and every backend, the finished ones included), with the ratio engine/psql of the
# best rows per second of each. Every table the engine loaded is checked against psql's.
#
# Usage: bench/pg-load-vs-copy.sh [BUILD_DIR] [ROWS] [ROUNDS]
# PostgreSQL is started by tests/servers in a folder of this run, on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
rounds=${3:-3}
runner=$build/bin/ferrolin-run

. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-pg-load"

servers=$work/servers
mkdir -p "$servers/odbc/odbc.d"
: > "$servers/odbc/odbc.ini"
trap 'bash "$root/tests/servers/pg-stop.sh" "$servers" > /dev/null 2>&1 || true' EXIT
bash "$root/tests/servers/pg-start.sh" "$servers" > /dev/null
eval "$(sed 's/^/pg_/' "$servers/postgres.env")"
export PGPASSWORD=$pg_password
postmaster=$(cat "$servers/postgres/server.pid")
pg() { psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" "$@"; }

make_data "$rows" data.csv
table_sql=$(data_table_sql "INTEGER PRIMARY KEY")
pg -c "$table_sql" -c "$(echo "${table_sql//bench/bench_text}" | sed 's/VARCHAR([0-9]*)/TEXT/g')"
pg_sum() { pg -At -F, -c "select * from $1 order by id" | md5sum | cut -d' ' -f1; }

for table in bench bench_text; do
    write_package "$table.qpk" data.csv id DataTargetType=POSTGRESQL "Server=$pg_host" "Port=$pg_port" \
        "Database=$pg_database" "UserName=$pg_user" "Password=$pg_password" "TargetTable=public.$table" \
        TransformationType=ADD TargetObjectType=Table
    for round in $(seq "$rounds"); do
        pg -c "TRUNCATE $table"
        timed "$table-engine-$round" "$postmaster" "$runner" "$table.qpk"
        engine_sum=$(pg_sum "$table")
        pg -c "TRUNCATE $table"
        timed "$table-native-$round" "$postmaster" psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" \
            -d "$pg_database" -c "\\copy $table FROM 'data.csv' WITH (FORMAT csv, HEADER true)"
        [ "$(pg_sum "$table")" = "$engine_sum" ] || { echo "$table: the engine's rows differ from psql's" >&2; exit 1; }
    done
done

echo "PostgreSQL plain add of $rows rows, $rounds rounds; $(uptime)"
printf '%-12s %-7s %6s %9s %12s\n' table loader round seconds "server CPU s"
for table in bench bench_text; do
    for who in engine native; do
        for round in $(seq "$rounds"); do
            printf '%-12s %-7s %6s %9.2f %12s\n' "$table" "$who" "$round" "$(seconds "$table-$who-$round")" \
                "$(cat "$table-$who-$round.cpu")"
        done
    done
    best() { for r in $(seq "$rounds"); do seconds "$table-$1-$r"; done | sort -g | head -1; }
    python3 -c "e, n = $(best engine), $(best native); print(f'$table: engine {$rows / e:.0f} rows/s, psql {$rows / n:.0f} rows/s, ratio {n / e:.2f}')"
done
