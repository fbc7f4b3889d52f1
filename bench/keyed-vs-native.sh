#!/usr/bin/env bash
# The add or update (half the keys present) of ROWS rows into PostgreSQL and Firebird, against the
# merge a user would write, as bench/dbaccess-vs-native.sh compares them, in a shorter run:
#   PostgreSQL  ferrolin-run (POSTGRESQL, ADDUPDATE)  vs  \copy into a staging table + one
#                                                         INSERT ... ON CONFLICT DO UPDATE (psql)
#   Firebird    ferrolin-run (INTERBASE, ADDUPDATE)   vs  one MERGE from a staging table (isql-fb;
#                                                         the staging table filled beforehand, untimed)
# Each run is done RUNS times; every line gives the rows per second, the ratio engine/native, and
# the CPU seconds of the client (the command) and of the server's processes over the run. The
# engine's table is checked against the native tool's (checksums of the ordered rows).
#
# Usage: bench/keyed-vs-native.sh [BUILD_DIR] [ROWS] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-200000}
runs=${3:-1}
runner=$build/bin/ferrolin-run

. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-keyed"

# line LABEL ENGINE NATIVE: one line of the report.
line() {
    python3 - "$1" "$(seconds "$2") $(client_cpu "$2") $(cat "$2.cpu")" \
        "$(seconds "$3") $(client_cpu "$3") $(cat "$3.cpu")" "$rows" <<'PY'
import sys
label, rows = sys.argv[1], int(sys.argv[4])
e, n = ([float(x) for x in arg.split()] for arg in sys.argv[2:4])
print(f"{label:<22} engine {rows / e[0]:8.0f} rows/s (client {e[1]:5.2f} s, server {e[2]:5.2f} s)   "
      f"native {rows / n[0]:8.0f} rows/s (client {n[1]:5.2f} s, server {n[2]:5.2f} s)   ratio {n[0] / e[0]:.3f}")
PY
}

make_package() {
    write_package "$1" "$2" id "DataTargetType=$3" "Server=$4" "Port=$5" "Database=$6" "UserName=$7" \
        "Password=$8" "TargetTable=$9" "TransformationType=${10}" TargetObjectType=Table
}
same_table() { [ "$2" = "$3" ] || { echo "$1: the engine's table differs from the native tool's" >&2; exit 1; }; }
set_list=$(for c in $columns; do [ "$c" = id ] || printf '%s=%%s.%s,' "$c" "$c"; done)
set_list=${set_list%,}
set_from() { printf "${set_list//%s/$1}"; }
table_sql=$(data_table_sql "INTEGER PRIMARY KEY")

make_data "$rows" keyed.csv
python3 - keyed.csv half.csv <<'PY'
import sys
with open(sys.argv[1], newline="") as f, open(sys.argv[2], "w", newline="") as out:
    for n, line in enumerate(f):
        if n == 0 or int(line.split(",", 1)[0]) % 2 == 0:
            out.write(line)
PY

servers=$work/servers
mkdir -p "$servers/odbc/odbc.d"
: > "$servers/odbc/odbc.ini"
stop_servers() {
    bash "$root/tests/servers/pg-stop.sh" "$servers" > /dev/null 2>&1 || true
    bash "$root/tests/servers/firebird-stop.sh" "$servers" > /dev/null 2>&1 || true
}
trap stop_servers EXIT
bash "$root/tests/servers/pg-start.sh" "$servers" > /dev/null
bash "$root/tests/servers/firebird-start.sh" "$servers" > /dev/null
pg_pid=$(cat "$servers/postgres/server.pid")
fb_pid=$(cat "$servers/firebird/server.pid")

# --- PostgreSQL -----------------------------------------------------------------------------------
eval "$(sed 's/^/pg_/' "$servers/postgres.env")"
export PGPASSWORD=$pg_password
pg() { psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" "$@"; }
pg -c "${table_sql//bench/keyed}"
pg_half() { pg -c "TRUNCATE keyed" -c "\\copy keyed FROM 'half.csv' WITH (FORMAT csv, HEADER true)"; }
pg_sum() { pg -At -F, -c "select * from keyed order by id" | md5sum | cut -d' ' -f1; }
make_package pg.qpk keyed.csv POSTGRESQL "$pg_host" "$pg_port" "$pg_database" "$pg_user" "$pg_password" \
    public.keyed ADDUPDATE
printf '%s\n' "BEGIN;" "CREATE TEMP TABLE stage (LIKE keyed) ON COMMIT DROP;" \
    "\\copy stage FROM 'keyed.csv' WITH (FORMAT csv, HEADER true)" \
    "INSERT INTO keyed SELECT * FROM stage ON CONFLICT (id) DO UPDATE SET $(set_from excluded);" \
    "COMMIT;" > pg-merge.sql

# --- Firebird -------------------------------------------------------------------------------------
eval "$(sed 's/^/fb_/' "$servers/firebird.env")"
fb_db="$fb_host/$fb_port:$fb_database"
fb() { isql-fb -q -user "$fb_user" -password "$fb_password" "$fb_db" "$@"; }
fb_table=$(echo "${table_sql//bench/keyed}" | sed 's/INTEGER PRIMARY KEY/INTEGER NOT NULL PRIMARY KEY/; s/ day / "DAY" /')
printf '%s\n' "$fb_table" "${fb_table//keyed/stage}" "commit;" | fb
make_package fb-stage.qpk keyed.csv INTERBASE "$fb_host" "$fb_port" "$fb_db" "$fb_user" "$fb_password" STAGE ADD
make_package fb.qpk keyed.csv INTERBASE "$fb_host" "$fb_port" "$fb_db" "$fb_user" "$fb_password" KEYED ADDUPDATE
sed -i 's/^Field=\(.*\)/Field=\U\1/' fb-stage.qpk fb.qpk
"$runner" fb-stage.qpk > /dev/null
fb_half() { printf '%s\n' "delete from keyed;" "insert into keyed select * from stage where mod(id, 2) = 0;" \
    "commit;" | fb; }
fb_sum() { echo "set heading off; set width note 60; select * from keyed order by id;" | fb | md5sum | cut -d' ' -f1; }
fb_names=$(echo $columns | sed 's/ /, /g; s/day/"DAY"/')
printf '%s\n' "MERGE INTO keyed k USING stage s ON k.id = s.id" \
    "WHEN MATCHED THEN UPDATE SET $(set_from s | sed 's/day=s.day/"DAY"=s."DAY"/')" \
    "WHEN NOT MATCHED THEN INSERT ($fb_names) VALUES (s.${fb_names//, /, s.});" "commit;" > fb-merge.sql

echo "Rows: $rows (add or update: half of the keys present); $(uptime)"
for run in $(seq 1 "$runs"); do
    pg_half
    timed pg-engine "$pg_pid" "$runner" pg.qpk
    engine_sum=$(pg_sum)
    pg_half
    timed pg-native "$pg_pid" psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" \
        -d "$pg_database" -f pg-merge.sql
    same_table "add or update PostgreSQL" "$(pg_sum)" "$engine_sum"
    # Each run starts from a new target, as a run of dbaccess-vs-native.sh does: the record versions
    # that the refills leave behind would otherwise pile up from run to run.
    printf '%s\n' "drop table keyed;" "commit;" "$fb_table" "commit;" | fb
    fb_half
    timed fb-engine "$fb_pid" "$runner" fb.qpk
    engine_sum=$(fb_sum)
    fb_half
    timed fb-native "$fb_pid" isql-fb -q -user "$fb_user" -password "$fb_password" -i fb-merge.sql "$fb_db"
    same_table "add or update Firebird" "$(fb_sum)" "$engine_sum"
    line "PostgreSQL run $run" pg-engine pg-native
    line "Firebird run $run" fb-engine fb-native
done
echo "$(uptime)"
