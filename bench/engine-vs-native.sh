#!/usr/bin/env bash
# Loads one delimited file of ROWS rows and 10 columns through the import engine (build/bin/ferrolin-run)
# and through the native loaders, in the same run, and prints rows per second, the ratio engine/native
# and the engine's peak memory:
#   SQLite:     engine through the "SQLite3" ODBC driver  vs  sqlite3 .import
#   PostgreSQL: engine through the "PostgreSQL Unicode" ODBC driver  vs  psql \copy
# The engine's peak memory is also measured with a tenth of the rows: it must not grow with the rows.
#
# Usage: bench/engine-vs-native.sh [BUILD_DIR] [ROWS]   (PostgreSQL is started by tests/servers)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
runner=$build/bin/ferrolin-run

. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-engine"

# make_package FILE DATA SERVER USER PASSWORD: a package loading DATA into the table bench.
make_package() {
    write_package "$1" "$2" "" DataTargetType=ODBC "Server=$3" "UserName=$4" "Password=$5" TargetTable=bench \
        TransformationType=ADD TargetObjectType=Table
}
table_sql=$(data_table_sql INTEGER)

make_data "$rows" data.csv
make_data $((rows / 10)) small.csv

# --- SQLite ---------------------------------------------------------------------------------------
sqlite3 engine.db "$table_sql"
sqlite3 small.db "$table_sql"
sqlite3 native.db "$table_sql"
make_package sqlite.qpk data.csv "DRIVER=SQLite3;Database=$work/engine.db" "" ""
make_package sqlite-small.qpk small.csv "DRIVER=SQLite3;Database=$work/small.db" "" ""
measure sqlite-engine "$runner" sqlite.qpk
measure sqlite-small "$runner" sqlite-small.qpk
measure sqlite-native sqlite3 native.db ".mode csv" ".import --skip 1 data.csv bench"
[ "$(sqlite3 engine.db 'SELECT count(*) FROM bench')" = "$rows" ] || { echo "engine loaded a wrong row count" >&2; exit 1; }

# --- PostgreSQL -----------------------------------------------------------------------------------
servers=$work/servers
mkdir -p "$servers/odbc/odbc.d"
cp "$build/test-servers/odbc/odbcinst.ini" "$servers/odbc/"
: > "$servers/odbc/odbc.ini"
export ODBCSYSINI=$servers/odbc ODBCINI=$servers/odbc/odbc.ini
bash "$root/tests/servers/pg-start.sh" "$servers" > /dev/null
trap 'bash "$root/tests/servers/pg-stop.sh" "$servers" > /dev/null' EXIT
. "$servers/postgres.env"
export PGPASSWORD=$password
pg() { psql -X -q -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U "$user" -d "$database" "$@"; }
pg -c "$table_sql"
make_package pg.qpk data.csv "$dsn" "$user" "$password"
measure pg-engine "$runner" pg.qpk
[ "$(pg -At -c 'SELECT count(*) FROM bench')" = "$rows" ] || { echo "engine loaded a wrong row count" >&2; exit 1; }
pg -c "TRUNCATE bench"
measure pg-native psql -X -q -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U "$user" -d "$database" \
    -c "\\copy bench FROM 'data.csv' WITH (FORMAT csv, HEADER true)"

# --- Report ---------------------------------------------------------------------------------------
# report LABEL MEASURE-PREFIX NATIVE-LABEL
report() {
    local e n
    e=$(rate "$2-engine" "$rows")
    n=$(rate "$2-native" "$rows")
    printf '%-10s engine %9d rows/s   %-15s %9d rows/s   ratio engine/native %.3f\n' "$1" "$e" "$3" "$n" \
        "$(python3 -c "print($e / $n)")"
}
echo "Rows: $rows, 10 columns"
report SQLite sqlite "sqlite3 .import"
report PostgreSQL pg "psql \\copy"
echo "Engine peak memory (SQLite): $(peak sqlite-small) KiB with $((rows / 10)) rows, $(peak sqlite-engine) KiB with $rows rows"
echo "Engine peak memory (PostgreSQL): $(peak pg-engine) KiB with $rows rows"
