#!/usr/bin/env bash
# The native database targets and sources against the databases' own loaders and clients, in one
# run, on one delimited file of ROWS rows and 10 columns (rows per second; ratio engine/native):
#   text -> SQLite      ferrolin-run (DataTargetType=SQLITE, add)      vs  sqlite3 .import
#   text -> PostgreSQL  ferrolin-run (POSTGRESQL, add: COPY)           vs  psql \copy, and pgloader
#                       (and into a table whose string columns are text)
#   text -> MariaDB     ferrolin-run (MYSQL, add: LOAD DATA from memory) vs  mariadb LOAD DATA LOCAL INFILE
#   add or update (half the keys present), update and delete by key, on SQLite, PostgreSQL and
#   MariaDB, of UPSERT_ROWS rows     vs  the merge a user would write: the rows loaded into a staging
#                                        table by the native tool, then one INSERT ... ON CONFLICT DO
#                                        UPDATE / ON DUPLICATE KEY UPDATE, UPDATE ... FROM, DELETE ... USING
#   add or update into Firebird (half the keys present) of UPSERT_ROWS rows  vs  one MERGE from a
#                                        staging table run by isql-fb (the staging table is filled
#                                        beforehand, untimed: Firebird has no native bulk loader)
#   PostgreSQL and SQLite sources of ROWS rows x 8 columns read into a counting consumer
#   (bench/NativeSourceCount)                                          vs  psql \copy to /dev/null, sqlite3 -csv
# and the engine's peak memory with a tenth of the rows and with all of them (a plain add into SQLite,
# an add or update into PostgreSQL). Every table the engine loaded is checked against the one the
# native tool loaded (the same rows, the same values: checksums of the ordered rows). Then the keyless
# typed table of bench/typed-table-vs-native.sh, with ROWS rows.
#
# Usage: bench/dbaccess-vs-native.sh [BUILD_DIR] [ROWS] [UPSERT_ROWS]
# PostgreSQL, MariaDB and Firebird are started by tests/servers in a folder of this run, on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
upsert_rows=${3:-$rows}
runner=$build/bin/ferrolin-run
counter=$build/bin/NativeSourceCount

. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner" "$counter"
enter_work "$build/bench-dbaccess"

# make_package FILE DATA KIND SERVER PORT DATABASE USER PASSWORD TABLE TRANSFORMATION: keyed by id.
make_package() {
    write_package "$1" "$2" id "DataTargetType=$3" "Server=$4" "Port=$5" "Database=$6" "UserName=$7" \
        "Password=$8" "TargetTable=$9" "TransformationType=${10}" TargetObjectType=Table
}
table_sql=$(data_table_sql "INTEGER PRIMARY KEY")
select8="select id, code, name, city, amount, qty, ratio, flag from bench"
check_count() { [ "$1" = "${3:-$rows}" ] || { echo "$2 holds $1 rows, not ${3:-$rows}" >&2; exit 1; }; }
# same_table LABEL SUM1 SUM2: the checksums of two loaded tables agree.
same_table() { [ "$2" = "$3" ] || { echo "$1: the engine's table differs from the native tool's" >&2; exit 1; }; }
set_list=$(for c in $columns; do [ "$c" = id ] || printf '%s=%%s.%s,' "$c" "$c"; done)
set_list=${set_list%,}
# set_from PREFIX: "code=PREFIX.code, ..." for every column but the key.
set_from() { printf "${set_list//%s/$1}"; }

# keyed_engine NAME COUNT SUM HALF: the engine's add or update, update and delete of the keyed rows
# (packages NAME-ADDUPDATE.qpk and so on; COUNT and SUM: the keyed table's row count and checksum,
# HALF: the table refilled with half of the keys). The add or update's checksum goes to keyed_sum;
# the table is refilled at the end, for the native statements.
keyed_engine() {
    local name=$1 count=$2 sum=$3 half=$4
    $half
    measure "$name-addupdate" "$runner" "$name-ADDUPDATE.qpk"
    check_count "$($count)" "the $name add or update" "$upsert_rows"
    keyed_sum=$($sum keyed)
    measure "$name-update" "$runner" "$name-UPDATE.qpk"
    measure "$name-delete" "$runner" "$name-DELETE.qpk"
    check_count "$($count)" "the $name delete" 0
    $half
}

make_data "$rows" data.csv
make_data $((rows / 10)) small.csv
# The keyed rows: the first UPSERT_ROWS rows; the target holds every other one of them (even ids)
# before the add or update, so half the rows update and half insert.
make_data "$upsert_rows" keyed.csv
make_data $((upsert_rows / 10)) keyed-small.csv
python3 - keyed.csv half.csv keyed-small.csv half-small.csv <<'PY'
import sys
for source, target in ((sys.argv[1], sys.argv[2]), (sys.argv[3], sys.argv[4])):
    with open(source, newline="") as f, open(target, "w", newline="") as out:
        for n, line in enumerate(f):
            if n == 0 or int(line.split(",", 1)[0]) % 2 == 0:
                out.write(line)
PY

# --- SQLite ---------------------------------------------------------------------------------------
for db in engine small native; do sqlite3 $db.db "$table_sql"; done
make_package sqlite.qpk data.csv SQLITE "" 0 "$work/engine.db" "" "" bench ADD
make_package sqlite-small.qpk small.csv SQLITE "" 0 "$work/small.db" "" "" bench ADD
measure sqlite-engine "$runner" sqlite.qpk
measure sqlite-small "$runner" sqlite-small.qpk
measure sqlite-native sqlite3 native.db ".mode csv" ".import --skip 1 data.csv bench"
check_count "$(sqlite3 engine.db 'SELECT count(*) FROM bench')" "the SQLite target"
sqlite_sum() { sqlite3 -csv "$1" "select * from ${2:-bench} order by id" | md5sum | cut -d' ' -f1; }
same_table "text -> SQLite" "$(sqlite_sum engine.db)" "$(sqlite_sum native.db)"

# Keyed rows: the engine's add or update, update and delete, then the staging-table merge.
sqlite3 keyed.db "${table_sql//bench/keyed}" "${table_sql//bench/stage}"
sqlite_half() { sqlite3 keyed.db "DELETE FROM keyed" ".mode csv" ".import --skip 1 half.csv keyed"; }
for t in ADDUPDATE UPDATE DELETE; do
    make_package sqlite-$t.qpk keyed.csv SQLITE "" 0 "$work/keyed.db" "" "" keyed $t
done
sqlite_count() { sqlite3 keyed.db 'SELECT count(*) FROM keyed'; }
sqlite_keyed_sum() { sqlite_sum keyed.db "$1"; }
keyed_engine sqlite sqlite_count sqlite_keyed_sum sqlite_half
# stage_sql FILE STATEMENT: the staging table filled by .import, then the statement, in one transaction.
sqlite_stage() {
    printf '%s\n' "DELETE FROM stage;" ".mode csv" "BEGIN;" ".import --skip 1 keyed.csv stage" "$2" "COMMIT;" > "$1"
}
sqlite_stage merge.sql "INSERT INTO keyed SELECT * FROM stage WHERE true ON CONFLICT (id) DO UPDATE SET $(set_from excluded);"
sqlite_stage update.sql "UPDATE keyed SET $(set_from stage) FROM stage WHERE keyed.id = stage.id;"
sqlite_stage delete.sql "DELETE FROM keyed WHERE id IN (SELECT id FROM stage);"
measure sqlite-merge sqlite3 keyed.db ".read merge.sql"
same_table "add or update SQLite" "$(sqlite_sum keyed.db keyed)" "$keyed_sum"
measure sqlite-update-native sqlite3 keyed.db ".read update.sql"
measure sqlite-delete-native sqlite3 keyed.db ".read delete.sql"
check_count "$(sqlite3 keyed.db 'SELECT count(*) FROM keyed')" "the SQLite native delete" 0
measure sqlite-read "$counter" SQLITE "" 0 "$work/engine.db" "" "" "$select8"
measure sqlite-read-native sqlite3 -csv engine.db "$select8"

# --- servers --------------------------------------------------------------------------------------
servers=$work/servers
mkdir -p "$servers/odbc/odbc.d"
: > "$servers/odbc/odbc.ini"
stop_servers() {
    bash "$root/tests/servers/pg-stop.sh" "$servers" > /dev/null 2>&1 || true
    bash "$root/tests/servers/mariadb-stop.sh" "$servers" > /dev/null 2>&1 || true
    bash "$root/tests/servers/firebird-stop.sh" "$servers" > /dev/null 2>&1 || true
}
trap stop_servers EXIT
bash "$root/tests/servers/pg-start.sh" "$servers" > /dev/null
bash "$root/tests/servers/mariadb-start.sh" "$servers" > /dev/null
bash "$root/tests/servers/firebird-start.sh" "$servers" > /dev/null

# --- PostgreSQL -----------------------------------------------------------------------------------
eval "$(sed 's/^/pg_/' "$servers/postgres.env")"
export PGPASSWORD=$pg_password
pg() { psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" "$@"; }
pg -c "$table_sql"
make_package pg.qpk data.csv POSTGRESQL "$pg_host" "$pg_port" "$pg_database" "$pg_user" "$pg_password" public.bench ADD
measure pg-engine "$runner" pg.qpk
check_count "$(pg -At -c 'SELECT count(*) FROM bench')" "the PostgreSQL target"
pg_sum() { pg -At -F, -c "select * from ${1:-bench} order by id" | md5sum | cut -d' ' -f1; }
pg_engine_sum=$(pg_sum)
FERROLIN_BENCH_PASSWORD=$pg_password measure pg-read "$counter" POSTGRESQL "$pg_host" "$pg_port" "$pg_database" \
    "$pg_user" - "$select8"
pg -c "TRUNCATE bench"
measure pg-native psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" \
    -c "\\copy bench FROM 'data.csv' WITH (FORMAT csv, HEADER true)"
same_table "text -> PostgreSQL" "$(pg_sum)" "$pg_engine_sum"
# The same rows into a table whose string columns are text, PostgreSQL's most common string type.
pg -c "$(echo "${table_sql//bench/bench_text}" | sed 's/VARCHAR([0-9]*)/TEXT/g')"
make_package pg-text.qpk data.csv POSTGRESQL "$pg_host" "$pg_port" "$pg_database" "$pg_user" "$pg_password" \
    public.bench_text ADD
measure pg-text-engine "$runner" pg-text.qpk
check_count "$(pg -At -c 'SELECT count(*) FROM bench_text')" "the PostgreSQL text target"
pg_text_engine_sum=$(pg_sum bench_text)
pg -c "TRUNCATE bench_text"
measure pg-text-native psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" \
    -c "\\copy bench_text FROM 'data.csv' WITH (FORMAT csv, HEADER true)"
same_table "text columns -> PostgreSQL" "$(pg_sum bench_text)" "$pg_text_engine_sum"

# Keyed rows, as for SQLite; the add or update also with a tenth of the rows, for its memory.
pg -c "${table_sql//bench/keyed}"
pg_half() { pg -c "TRUNCATE keyed" -c "\\copy keyed FROM '${1:-half.csv}' WITH (FORMAT csv, HEADER true)"; }
for t in ADDUPDATE UPDATE DELETE; do
    make_package pg-$t.qpk keyed.csv POSTGRESQL "$pg_host" "$pg_port" "$pg_database" "$pg_user" "$pg_password" \
        public.keyed $t
done
make_package pg-small.qpk keyed-small.csv POSTGRESQL "$pg_host" "$pg_port" "$pg_database" "$pg_user" \
    "$pg_password" public.keyed ADDUPDATE
pg_half half-small.csv
measure pg-addupdate-small "$runner" pg-small.qpk
pg_count() { pg -At -c 'SELECT count(*) FROM keyed'; }
keyed_engine pg pg_count pg_sum pg_half
# pg_stage FILE STATEMENT: a staging table filled by \copy, then the statement, in one transaction.
pg_stage() {
    printf '%s\n' "BEGIN;" "CREATE TEMP TABLE stage (LIKE keyed) ON COMMIT DROP;" \
        "\\copy stage FROM 'keyed.csv' WITH (FORMAT csv, HEADER true)" "$2" "COMMIT;" > "$1"
}
pg_stage pg-merge.sql "INSERT INTO keyed SELECT * FROM stage ON CONFLICT (id) DO UPDATE SET $(set_from excluded);"
pg_stage pg-update.sql "UPDATE keyed SET $(set_from stage) FROM stage WHERE keyed.id = stage.id;"
pg_stage pg-delete.sql "DELETE FROM keyed USING stage WHERE keyed.id = stage.id;"
pgf() { measure "$1" psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" -f "$2"; }
pgf pg-merge pg-merge.sql
same_table "add or update PostgreSQL" "$(pg_sum keyed)" "$keyed_sum"
pgf pg-update-native pg-update.sql
pgf pg-delete-native pg-delete.sql
check_count "$(pg -At -c 'SELECT count(*) FROM keyed')" "the PostgreSQL native delete" 0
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
my_sum() { my -N -B -e "select * from ${1:-bench} order by id" | md5sum | cut -d' ' -f1; }
my_engine_sum=$(my_sum)
my -e "TRUNCATE bench"
myl=(mariadb --no-defaults --local-infile=1 -h "$my_host" -P "$my_port" -u "$my_user" "-p$my_password" "$my_database")
infile() { echo "LOAD DATA LOCAL INFILE '$1' INTO TABLE $2 FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES"; }
measure my-native "${myl[@]}" -e "$(infile data.csv bench)"
same_table "text -> MariaDB" "$(my_sum)" "$my_engine_sum"

# Keyed rows, as for SQLite.
my -e "${table_sql//bench/keyed}"
my_half() { "${myl[@]}" -e "TRUNCATE keyed; $(infile half.csv keyed)"; }
for t in ADDUPDATE UPDATE DELETE; do
    make_package my-$t.qpk keyed.csv MYSQL "$my_host" "$my_port" "$my_database" "$my_user" "$my_password" keyed $t
done
my_count() { my -N -e 'SELECT count(*) FROM keyed'; }
keyed_engine my my_count my_sum my_half
my_stage() { echo "CREATE TEMPORARY TABLE stage LIKE keyed; $(infile keyed.csv stage); START TRANSACTION; $1; COMMIT"; }
measure my-merge "${myl[@]}" -e "$(my_stage "INSERT INTO keyed SELECT * FROM stage ON DUPLICATE KEY UPDATE $(set_from VALUES | sed 's/VALUES\.\([a-z]*\)/VALUES(\1)/g')")"
same_table "add or update MariaDB" "$(my_sum keyed)" "$keyed_sum"
measure my-update-native "${myl[@]}" -e "$(my_stage "UPDATE keyed JOIN stage ON keyed.id = stage.id SET $(set_from stage | sed 's/\([a-z]*\)=/keyed.\1=/g')")"
measure my-delete-native "${myl[@]}" -e "$(my_stage "DELETE keyed FROM keyed JOIN stage ON keyed.id = stage.id")"
check_count "$(my -N -e 'SELECT count(*) FROM keyed')" "the MariaDB native delete" 0

# --- Firebird -------------------------------------------------------------------------------------
eval "$(sed 's/^/fb_/' "$servers/firebird.env")"
fb_db="$fb_host/$fb_port:$fb_database"
fb() { isql-fb -q -user "$fb_user" -password "$fb_password" "$fb_db" "$@"; }
# DAY is a reserved word of Firebird's: the column is named quoted, and the packages name the
# columns as the catalogue keeps them, upper-cased.
fb_table=$(echo "${table_sql//bench/keyed}" | sed 's/INTEGER PRIMARY KEY/INTEGER NOT NULL PRIMARY KEY/; s/ day / "DAY" /')
printf '%s\n' "$fb_table" "${fb_table//keyed/stage}" "commit;" | fb
make_package fb-stage.qpk keyed.csv INTERBASE "$fb_host" "$fb_port" "$fb_db" "$fb_user" "$fb_password" STAGE ADD
make_package fb-ADDUPDATE.qpk keyed.csv INTERBASE "$fb_host" "$fb_port" "$fb_db" "$fb_user" "$fb_password" \
    KEYED ADDUPDATE
sed -i 's/^Field=\(.*\)/Field=\U\1/' fb-stage.qpk fb-ADDUPDATE.qpk
# The staging table holds the keyed rows; the target is refilled from it with the even keys.
"$runner" fb-stage.qpk > /dev/null
fb_half() { printf '%s\n' "delete from keyed;" "insert into keyed select * from stage where mod(id, 2) = 0;" \
    "commit;" | fb; }
fb_count() { echo "set heading off; select count(*) from keyed;" | fb | tr -d ' \n'; }
fb_sum() { echo "set heading off; set width note 60; select * from keyed order by id;" | fb | md5sum | cut -d' ' -f1; }
fb_half
measure fb-addupdate "$runner" fb-ADDUPDATE.qpk
check_count "$(fb_count)" "the Firebird add or update" "$upsert_rows"
fb_engine_sum=$(fb_sum)
fb_half
fb_names=$(echo $columns | sed 's/ /, /g; s/day/"DAY"/')
printf '%s\n' "MERGE INTO keyed k USING stage s ON k.id = s.id" \
    "WHEN MATCHED THEN UPDATE SET $(set_from s | sed 's/day=s.day/"DAY"=s."DAY"/')" \
    "WHEN NOT MATCHED THEN INSERT ($fb_names) VALUES (s.${fb_names//, /, s.});" "commit;" > fb-merge.sql
measure fb-merge isql-fb -q -user "$fb_user" -password "$fb_password" -i fb-merge.sql "$fb_db"
same_table "add or update Firebird" "$(fb_sum)" "$fb_engine_sum"

# --- Report ---------------------------------------------------------------------------------------
# ratio_row LABEL ENGINE-RATE NATIVE-LABEL NATIVE-RATE: one line of the report.
ratio_row() {
    printf '%-22s engine %9d rows/s   %-26s %9d rows/s   ratio %.3f\n' "$1" "$2" "$3" "$4" \
        "$(python3 -c "print($2 / $4)")"
}
# report LABEL ENGINE NATIVE NATIVE-LABEL
report() { ratio_row "$1" "$(rate "$2" "$rows")" "$4" "$(rate "$3" "$rows")"; }
echo "Rows: $rows, 10 columns (reads: 8 columns)"
report "text -> SQLite" sqlite-engine sqlite-native "sqlite3 .import"
report "text -> PostgreSQL" pg-engine pg-native "psql \\copy"
report "text cols -> PostgreSQL" pg-text-engine pg-text-native "psql \\copy"
if [ -n "$pgloader_rate" ]; then
    ratio_row "text -> PostgreSQL" "$(rate pg-engine "$rows")" pgloader "$pgloader_rate"
else
    echo "pgloader: not run (not installed or failed)"
fi
report "text -> MariaDB" my-engine my-native "LOAD DATA LOCAL INFILE"
# keyed LABEL ENGINE NATIVE: the keyed rows against the staging-table statement.
keyed() { ratio_row "$1" "$(rate "$2" "$upsert_rows")" "staging table + one statement" "$(rate "$3" "$upsert_rows")"; }
echo "Keyed rows: $upsert_rows (add or update: half of the keys present)"
for server in sqlite:SQLite pg:PostgreSQL my:MariaDB; do
    keyed "add/update ${server#*:}" "${server%%:*}-addupdate" "${server%%:*}-merge"
    keyed "update ${server#*:}" "${server%%:*}-update" "${server%%:*}-update-native"
    keyed "delete ${server#*:}" "${server%%:*}-delete" "${server%%:*}-delete-native"
done
ratio_row "add/update Firebird" "$(rate fb-addupdate "$upsert_rows")" "staging table + isql-fb MERGE" \
    "$(rate fb-merge "$upsert_rows")"
report "PostgreSQL source" pg-read pg-read-native "psql \\copy to /dev/null"
report "SQLite source" sqlite-read sqlite-read-native "sqlite3 -csv"
echo "Engine peak memory (SQLite): $(peak sqlite-small) KiB with $((rows / 10)) rows, $(peak sqlite-engine) KiB with $rows rows"
echo "Engine peak memory (PostgreSQL add or update): $(peak pg-addupdate-small) KiB with $((upsert_rows / 10)) rows, $(peak pg-addupdate) KiB with $upsert_rows rows"
echo "Engine peak memory (PostgreSQL): $(peak pg-engine) KiB, MariaDB: $(peak my-engine) KiB with $rows rows"

# The other shape: a keyless table of INTEGER, REAL and DATE columns, on every kind with a native loader.
stop_servers
trap - EXIT
bash "$root/bench/typed-table-vs-native.sh" "$build" "$rows"
