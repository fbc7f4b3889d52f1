#!/usr/bin/env bash
# Times 1,000,000 rows of 8 columns through the ODBC write path (bench/ODBCWriterBench) into SQLite
# (one transaction) and into PostgreSQL, next to the native loaders on the same data in the same run:
# sqlite3 ".import" and psql "\copy". Starts its own PostgreSQL on 127.0.0.1 (tests/servers) and
# stops it at the end.
# Usage: bench/odbc-writer-bench.sh [BUILD_DIR] [ROWS]
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$SRC/build}")
ROWS=${2:-1000000}
BENCH=$BUILD/bin/ODBCWriterBench
[ -x "$BENCH" ] || { echo "build $BENCH first" >&2; exit 1; }

WORK=$(mktemp -d)
# The PostgreSQL server runs as its own user and must reach its folder.
chmod 755 "$WORK"
SERVERS=$WORK/servers
cleanup() {
    bash "$SRC/tests/servers/pg-stop.sh" "$SERVERS" >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$SERVERS/odbc"
cp "$BUILD/test-servers/odbc/odbcinst.ini" "$SERVERS/odbc/odbcinst.ini"
: > "$SERVERS/odbc/odbc.ini"
export ODBCSYSINI=$SERVERS/odbc ODBCINI=$SERVERS/odbc/odbc.ini

CSV=$WORK/rows.csv
/usr/bin/python3 - "$CSV" "$ROWS" <<'PY'
import sys
path, rows = sys.argv[1], int(sys.argv[2])
with open(path, "w") as f:
    for i in range(1, rows + 1):
        f.write(f"{i},name {i % 1000},{i * 0.25},{i * 1000003},C{i % 97},{i % 5000},note for row {i},{i % 2}\n")
PY
COLUMNS_SQL="id INTEGER, name VARCHAR(40), amount DOUBLE PRECISION, big BIGINT, code VARCHAR(10), qty INTEGER, note VARCHAR(60), flag SMALLINT"

seconds() { /usr/bin/python3 -c 'import time; print(time.monotonic())'; }
rate() { /usr/bin/python3 -c "import sys; print(f'{$ROWS / ($2 - $1):,.0f}')"; }

echo "rows: $ROWS of 8 columns"

# SQLite: native import, then the ODBC writer into a fresh table of the same file.
DB=$WORK/bench.db
sqlite3 "$DB" "CREATE TABLE bench_rows ($COLUMNS_SQL)"
t0=$(seconds)
sqlite3 "$DB" ".mode csv" ".import $CSV bench_rows"
t1=$(seconds)
echo "sqlite3 .import: $(rate "$t0" "$t1") rows/s"
FERROLIN_BENCH_TARGET="DRIVER=SQLite3;Database=$DB" FERROLIN_BENCH_CSV=$CSV "$BENCH" --benchmark_counters_tabular=true

# PostgreSQL: psql \copy, then the ODBC writer.
bash "$SRC/tests/servers/pg-start.sh" "$SERVERS" >/dev/null
. "$SERVERS/postgres.env"
export PGPASSWORD=$password
PSQL=(psql -X -q -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U "$user" -d "$database")
"${PSQL[@]}" -c "CREATE TABLE bench_rows ($COLUMNS_SQL)"
t0=$(seconds)
"${PSQL[@]}" -c "\\copy bench_rows FROM '$CSV' WITH (FORMAT csv)"
t1=$(seconds)
echo "psql \\copy: $(rate "$t0" "$t1") rows/s"
FERROLIN_BENCH_TARGET=$dsn FERROLIN_BENCH_USER=$user FERROLIN_BENCH_PASSWORD=$password FERROLIN_BENCH_CSV=$CSV \
    "$BENCH" --benchmark_counters_tabular=true
