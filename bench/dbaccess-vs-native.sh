#!/usr/bin/env bash
# The native database targets and sources against the databases' own loaders and clients, in one
# run, on one delimited file of ROWS rows and 10 columns (rows per second; ratio engine/native):
#   text -> SQLite      ferrolin-run (DataTargetType=SQLITE, add)      vs  sqlite3 .import
#   text -> PostgreSQL  ferrolin-run (POSTGRESQL, add: COPY)           vs  psql \copy, and pgloader
#   text -> MariaDB     ferrolin-run (MYSQL, add: LOAD DATA from memory) vs  mariadb LOAD DATA LOCAL INFILE
#   add or update into SQLite and PostgreSQL (every row updates): rows per second
#   PostgreSQL and SQLite sources of ROWS rows x 8 columns read into a counting consumer
#   (bench/NativeSourceCount)                                          vs  psql \copy to /dev/null, sqlite3 -csv
# and the engine's peak memory with a tenth of the rows and with all of them.
#
# Usage: bench/dbaccess-vs-native.sh [BUILD_DIR] [ROWS]
# PostgreSQL and MariaDB are started by tests/servers in a folder of this run, on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
runner=$build/bin/ferrolin-run
counter=$build/bin/NativeSourceCount
for program in "$runner" "$counter"; do
    [ -x "$program" ] || { echo "build $(basename "$program") first: cmake --build $build" >&2; exit 1; }
done

work=$build/bench-dbaccess
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export FERROLIN_COMMON_DOCUMENTS=$work

. "$root/bench/bench-helpers.sh"
columns="id code name city amount qty ratio flag note day"

# make_package FILE DATA KIND SERVER PORT DATABASE USER PASSWORD TABLE TRANSFORMATION
make_package() {
    python3 - "$@" $columns <<'PY'
import sys
out, data, kind, server, port, database, user, password, table, transformation, *cols = sys.argv[1:]
L = ["Description=benchmark", "Datasource", "", "DataSourceType=TEXT", "Delimited=True", "Delimiter=,",
     "Quote=\"", "HeaderLines=1", "FileEncoding=2", "SourceFile=" + data, "LineTerminator={CR}+{LF},{LF}",
     "WriteRejected=False", "AbortOnError=False", "", "SourceFields", ""]
L += [f":{c}=[{i * 10 + 1},{i * 10 + 10}]" for i, c in enumerate(cols)]
L += ["", "DataTarget", "", "DataTargetType=" + kind, "Server=" + server, "Port=" + port,
      "Database=" + database, "UserName=" + user, "Password=" + password, "TargetTable=" + table,
      "TransformationType=" + transformation, "TargetObjectType=Table", ""]
for c in cols:
    L += ["Field=" + c, "Mapping=Mapped To", "MappedTo=" + c, "Calculated=", "Format=", "Default=",
          "IfNull=Ignore", "IfError=Reject", "Key=" + ("True" if c == "id" else "False"), "Notes=", ""]
open(out, "wb").write(b"\xef\xbb\xbf" + "\r\n".join(L).encode())
PY
}
table_sql="CREATE TABLE bench (id INTEGER PRIMARY KEY, code VARCHAR(10), name VARCHAR(40), city VARCHAR(40),
  amount DOUBLE PRECISION, qty INTEGER, ratio DOUBLE PRECISION, flag INTEGER, note VARCHAR(60), day VARCHAR(10));"
select8="select id, code, name, city, amount, qty, ratio, flag from bench"
check_count() { [ "$1" = "$rows" ] || { echo "$2 holds $1 rows, not $rows" >&2; exit 1; }; }

make_data "$rows" data.csv
make_data $((rows / 10)) small.csv

# --- SQLite ---------------------------------------------------------------------------------------
for db in engine small native; do sqlite3 $db.db "$table_sql"; done
make_package sqlite.qpk data.csv SQLITE "" 0 "$work/engine.db" "" "" bench ADD
make_package sqlite-small.qpk small.csv SQLITE "" 0 "$work/small.db" "" "" bench ADD
make_package sqlite-update.qpk data.csv SQLITE "" 0 "$work/engine.db" "" "" bench ADDUPDATE
measure sqlite-engine "$runner" sqlite.qpk
measure sqlite-small "$runner" sqlite-small.qpk
measure sqlite-native sqlite3 native.db ".mode csv" ".import --skip 1 data.csv bench"
check_count "$(sqlite3 engine.db 'SELECT count(*) FROM bench')" "the SQLite target"
measure sqlite-update "$runner" sqlite-update.qpk
measure sqlite-read "$counter" SQLITE "" 0 "$work/engine.db" "" "" "$select8"
measure sqlite-read-native sqlite3 -csv engine.db "$select8"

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
pg -c "$table_sql"
make_package pg.qpk data.csv POSTGRESQL "$pg_host" "$pg_port" "$pg_database" "$pg_user" "$pg_password" public.bench ADD
make_package pg-update.qpk data.csv POSTGRESQL "$pg_host" "$pg_port" "$pg_database" "$pg_user" "$pg_password" \
    public.bench ADDUPDATE
measure pg-engine "$runner" pg.qpk
check_count "$(pg -At -c 'SELECT count(*) FROM bench')" "the PostgreSQL target"
measure pg-update "$runner" pg-update.qpk
FERROLIN_BENCH_PASSWORD=$pg_password measure pg-read "$counter" POSTGRESQL "$pg_host" "$pg_port" "$pg_database" \
    "$pg_user" - "$select8"
pg -c "TRUNCATE bench"
measure pg-native psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" \
    -c "\\copy bench FROM 'data.csv' WITH (FORMAT csv, HEADER true)"
measure pg-read-native psql -X -q -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" \
    -c "\\copy ($select8) TO '/dev/null'"
pgloader_rate=
if command -v pgloader > /dev/null; then
    pg -c "TRUNCATE bench"
    if measure pg-pgloader pgloader --quiet --type csv --field "$(echo $columns | tr ' ' ',')" \
        --with "skip header = 1" --with "fields terminated by ','" \
        data.csv "postgresql://$pg_user:$pg_password@$pg_host:$pg_port/$pg_database?tablename=bench"; then
        pgloader_rate=$(rate pg-pgloader "$rows")
    fi
fi

# --- MariaDB --------------------------------------------------------------------------------------
eval "$(sed 's/^/my_/' "$servers/mariadb.env")"
my() { mariadb --no-defaults -h "$my_host" -P "$my_port" -u "$my_user" "-p$my_password" "$my_database" "$@"; }
my -e "$table_sql"
make_package my.qpk data.csv MYSQL "$my_host" "$my_port" "$my_database" "$my_user" "$my_password" bench ADD
measure my-engine "$runner" my.qpk
check_count "$(my -N -e 'SELECT count(*) FROM bench')" "the MariaDB target"
my -e "TRUNCATE bench"
measure my-native mariadb --no-defaults --local-infile=1 -h "$my_host" -P "$my_port" -u "$my_user" \
    "-p$my_password" "$my_database" \
    -e "LOAD DATA LOCAL INFILE 'data.csv' INTO TABLE bench FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES"

# --- Report ---------------------------------------------------------------------------------------
# report LABEL ENGINE NATIVE NATIVE-LABEL
report() {
    local e n
    e=$(rate "$2" "$rows")
    n=$(rate "$3" "$rows")
    printf '%-22s engine %9d rows/s   %-26s %9d rows/s   ratio %.3f\n' "$1" "$e" "$4" "$n" \
        "$(python3 -c "print($e / $n)")"
}
echo "Rows: $rows, 10 columns (reads: 8 columns)"
report "text -> SQLite" sqlite-engine sqlite-native "sqlite3 .import"
report "text -> PostgreSQL" pg-engine pg-native "psql \\copy"
if [ -n "$pgloader_rate" ]; then
    printf '%-22s engine %9d rows/s   %-26s %9d rows/s   ratio %.3f\n' "text -> PostgreSQL" \
        "$(rate pg-engine "$rows")" "pgloader" "$pgloader_rate" \
        "$(python3 -c "print($(rate pg-engine "$rows") / $pgloader_rate)")"
else
    echo "pgloader: not run (not installed or failed)"
fi
report "text -> MariaDB" my-engine my-native "LOAD DATA LOCAL INFILE"
printf '%-22s engine %9d rows/s\n' "add/update SQLite" "$(rate sqlite-update "$rows")"
printf '%-22s engine %9d rows/s\n' "add/update PostgreSQL" "$(rate pg-update "$rows")"
report "PostgreSQL source" pg-read pg-read-native "psql \\copy to /dev/null"
report "SQLite source" sqlite-read sqlite-read-native "sqlite3 -csv"
echo "Engine peak memory (SQLite): $(peak sqlite-small) KiB with $((rows / 10)) rows, $(peak sqlite-engine) KiB with $rows rows"
echo "Engine peak memory (PostgreSQL): $(peak pg-engine) KiB, MariaDB: $(peak my-engine) KiB with $rows rows"
