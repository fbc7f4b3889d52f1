#!/usr/bin/env bash
# A table shaped as many users' tables are, without a key, with INTEGER, REAL and DATE columns
# (typed_table_sql; the file of make_typed_data: CR LF lines with a header, amounts with two
# decimals, some negative, dates YYYY-MM-DD read with the mapping's mask YYYY-MM-DD), loaded by the
# engine and by each database's own loader, alternately, three times each (rows per second of the
# median run; ratio engine/native; the machine's load average when the kind's runs began):
#   text -> SQLite      ferrolin-run (SQLITE, add)                 vs  sqlite3 .import
#   text -> PostgreSQL  ferrolin-run (POSTGRESQL, add: COPY)       vs  psql \copy
#   text -> MariaDB     ferrolin-run (MYSQL, add: LOAD DATA)       vs  mariadb LOAD DATA LOCAL INFILE
#                       (and on one connection: FERROLIN_LOAD_CONNECTIONS=1)
# with the CPU seconds of the engine and of the server in the median runs. Each loaded table is
# checked against the native tool's (row count, sums of the numbers, first and last dates).
#
# Usage: bench/typed-table-vs-native.sh [BUILD_DIR] [ROWS]
# PostgreSQL and MariaDB are started by tests/servers in a folder of this run, on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
runner=$build/bin/ferrolin-run

. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-typed"
package_columns=$typed_columns
load() { cut -d' ' -f1 /proc/loadavg; }
# What the engine's table and the native tool's must agree on.
summary_sql="select count(*), round(sum(qty)), round(sum(price) * 100), round(sum(amount) * 100), min(created), max(shipped), count(distinct city) from perf"
agree() { [ "$2" = "$3" ] || { echo "$1: the engine's table ($2) differs from the native tool's ($3)" >&2; exit 1; }; }

make_typed_data "$rows" perf.csv

# alternate NAME SERVER_PID EMPTY ENGINE_COMMAND -- NATIVE_COMMAND: three runs of each, alternately,
# the table emptied (EMPTY) before each; NAME-engine and NAME-native hold the median runs' figures,
# NAME.load the load average before the first run. SERVER_PID "-": no server.
alternate() {
    local name=$1 server=$2 empty=$3 k side
    shift 3
    local engine=() native=()
    while [ "$1" != -- ]; do engine+=("$1"); shift; done
    shift
    native=("$@")
    load > "$name.load"
    for k in 1 2 3; do
        for side in engine native; do
            $empty
            local command=("${engine[@]}")
            [ "$side" = engine ] || command=("${native[@]}")
            if [ "$server" = - ]; then
                measure "$name-$side-$k" "${command[@]}"
                echo 0 > "$name-$side-$k.cpu"
            else
                timed "$name-$side-$k" "$server" "${command[@]}"
            fi
            [ "$side" = native ] || $name-summary > "$name-engine.summary"
        done
    done
    for side in engine native; do
        local median
        median=$(for k in 1 2 3; do echo "$(seconds "$name-$side-$k") $k"; done | sort -n | sed -n 2p | cut -d' ' -f2)
        cp "$name-$side-$median.measure" "$name-$side.measure"
        cp "$name-$side-$median.cpu" "$name-$side.cpu"
    done
}

# --- SQLite ---------------------------------------------------------------------------------------
sqlite_empty() { rm -f perf.db && sqlite3 perf.db "$typed_table_sql"; }
sqlite-summary() { sqlite3 perf.db "$summary_sql"; }
write_package sqlite.qpk perf.csv "" DataTargetType=SQLITE "Database=$work/perf.db" TargetTable=perf \
    TransformationType=ADD
alternate sqlite - sqlite_empty "$runner" sqlite.qpk -- sqlite3 perf.db ".mode csv" ".import --skip 1 perf.csv perf"
agree "text -> SQLite" "$(cat sqlite-engine.summary)" "$(sqlite-summary)"

# --- servers --------------------------------------------------------------------------------------
servers=$work/servers
mkdir -p "$servers/odbc/odbc.d"
: > "$servers/odbc/odbc.ini"
stop_servers() {
    bash "$root/tests/servers/pg-stop.sh" "$servers" > /dev/null 2>&1 || true
    bash "$root/tests/servers/mariadb-stop.sh" "$servers" > /dev/null 2>&1 || true
}
trap stop_servers EXIT
bash "$root/tests/servers/pg-start.sh" "$servers" > /dev/null
bash "$root/tests/servers/mariadb-start.sh" "$servers" > /dev/null

# --- PostgreSQL -----------------------------------------------------------------------------------
eval "$(sed 's/^/pg_/' "$servers/postgres.env")"
export PGPASSWORD=$pg_password
pg() { psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" "$@"; }
pg -c "$typed_table_sql"
pg_empty() { pg -c "TRUNCATE perf"; }
# PostgreSQL's REAL has single precision, whose sums depend on the rows' order: summed as numeric.
pg-summary() { pg -At -c "$(echo "$summary_sql" | sed 's/sum(\([a-z]*\))/sum(\1::numeric)/g')"; }
write_package pg.qpk perf.csv "" DataTargetType=POSTGRESQL "Server=$pg_host" "Port=$pg_port" \
    "Database=$pg_database" "UserName=$pg_user" "Password=$pg_password" TargetTable=public.perf \
    TransformationType=ADD TargetObjectType=Table
alternate pg "$(cat "$servers/postgres/server.pid")" pg_empty "$runner" pg.qpk -- \
    psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" \
    -c "\\copy perf FROM 'perf.csv' WITH (FORMAT csv, HEADER true)"
agree "text -> PostgreSQL" "$(cat pg-engine.summary)" "$(pg-summary)"

# --- MariaDB --------------------------------------------------------------------------------------
eval "$(sed 's/^/my_/' "$servers/mariadb.env")"
my() { mariadb --no-defaults -h "$my_host" -P "$my_port" -u "$my_user" "-p$my_password" "$my_database" "$@"; }
my -e "$typed_table_sql"
my_empty() { my -e "TRUNCATE perf"; }
my-summary() { my -N -B -e "$summary_sql" | tr '\t' '|'; }
write_package my.qpk perf.csv "" DataTargetType=MYSQL "Server=$my_host" "Port=$my_port" \
    "Database=$my_database" "UserName=$my_user" "Password=$my_password" TargetTable=perf \
    TransformationType=ADD TargetObjectType=Table
my_native=(mariadb --no-defaults --local-infile=1 -h "$my_host" -P "$my_port" -u "$my_user" "-p$my_password"
    "$my_database" -e "LOAD DATA LOCAL INFILE 'perf.csv' INTO TABLE perf FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES")
my_pid=$(cat "$servers/mariadb/server.pid")
alternate my "$my_pid" my_empty "$runner" my.qpk -- "${my_native[@]}"
agree "text -> MariaDB" "$(cat my-engine.summary)" "$(my-summary)"
# The engine on one connection only, against the same native load: what the lanes bring this shape.
my1-summary() { my-summary; }
alternate my1 "$my_pid" my_empty env FERROLIN_LOAD_CONNECTIONS=1 "$runner" my.qpk -- "${my_native[@]}"
agree "text -> MariaDB, one connection" "$(cat my1-engine.summary)" "$(my-summary)"

# --- Report ---------------------------------------------------------------------------------------
# report LABEL NAME NATIVE-LABEL
report() {
    printf '%-20s engine %8d rows/s (CPU %5.2f s, server %5.2f s)   %-24s %8d rows/s (CPU %5.2f s, server %5.2f s)   ratio %.3f   load %s\n' \
        "$1" "$(rate "$2-engine" "$rows")" "$(client_cpu "$2-engine")" "$(cat "$2-engine.cpu")" "$3" \
        "$(rate "$2-native" "$rows")" "$(client_cpu "$2-native")" "$(cat "$2-native.cpu")" \
        "$(python3 -c "print($(seconds "$2-native") / $(seconds "$2-engine"))")" "$(cat "$2.load")"
}
echo "Rows: $rows into perf (no key; INTEGER, REAL, VARCHAR, DATE), median of 3 alternating runs"
report "text -> SQLite" sqlite "sqlite3 .import"
report "text -> PostgreSQL" pg "psql \\copy"
report "text -> MariaDB" my "LOAD DATA LOCAL INFILE"
report "  on one connection" my1 "LOAD DATA LOCAL INFILE"
echo "Engine peak memory: SQLite $(peak sqlite-engine) KiB, PostgreSQL $(peak pg-engine) KiB, MariaDB $(peak my-engine) KiB"
