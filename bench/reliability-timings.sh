#!/usr/bin/env bash
# Timings of the runner where a failure or a shape of input used to cost far more than the rows:
#   XML records in one table element, N = 10,000 .. 80,000 (seconds per run: linear in N)
#   a 70,000-row add into MariaDB and into PostgreSQL, without and with 11 refused rows (the
#     refused batches narrowed)
#   SIGTERM while the SQL before runs a statement that would never end (SQLite recursive CTE):
#     seconds from the signal to the runner's exit
# The machine's load average goes beside each figure: a busy machine makes every figure larger.
#
# Usage: bench/reliability-timings.sh [BUILD_DIR]
# MariaDB and PostgreSQL are started by tests/servers in a folder of this run, on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runner=$build/bin/ferrolin-run
. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-reliability"
load() { cut -d' ' -f1 /proc/loadavg; }

# --- XML records -----------------------------------------------------------------------------------
for n in 10000 20000 40000 80000; do
    python3 - "$n" records-$n.xml <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as f:
    f.write("<t>" + "".join(f"<r><id>{i}</id><name>n{i}</name></r>" for i in range(n)) + "</t>")
PY
    sqlite3 xml-$n.db "create table t (id integer, name varchar(20))"
    package xml-$n.qpk "DataSourceType=XML|SourceFile=$work/records-$n.xml|XMLTableTag=t|XMLRecordTag=r|XMLIgnoreTags=True" \
        "DataTargetType=SQLITE|Database=$work/xml-$n.db|TargetTable=t|TransformationType=ADD" "" "" id name
    before=$(load)
    start=$(date +%s.%N)
    "$runner" xml-$n.qpk > xml-$n.out
    end=$(date +%s.%N)
    printf 'XML %6d records: %6.2f s (load %s)\n' "$n" "$(echo "$end - $start" | bc)" "$before"
done

# --- SIGTERM in a long statement of the SQL before ------------------------------------------------
sqlite3 stop.db "create table t (id integer, name varchar(20))"
printf 'id,name\r\n1,a\r\n' > stop.csv
package stop.qpk "DataSourceType=TEXT|Delimited=True|Delimiter=,|HeaderLines=1|FileEncoding=2|LineTerminator={CR}+{LF},{LF}|SourceFile=$work/stop.csv" \
    "DataTargetType=SQLITE|Database=$work/stop.db|TargetTable=t|TransformationType=ADD" \
    "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c" "" id name
"$runner" stop.qpk > stop.out 2>&1 &
pid=$!
sleep 2
before=$(load)
start=$(date +%s.%N)
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
end=$(date +%s.%N)
printf 'SIGTERM in the SQL before: exit %d after %.2f s (load %s)\n' "$code" "$(echo "$end - $start" | bc)" "$before"

# --- Refusals in a plain add (MariaDB, PostgreSQL) ------------------------------------------------
servers=$work/servers
mkdir -p "$servers/odbc/odbc.d"
: > "$servers/odbc/odbc.ini"
stop_servers() {
    bash "$root/tests/servers/mariadb-stop.sh" "$servers" > /dev/null 2>&1 || true
    bash "$root/tests/servers/pg-stop.sh" "$servers" > /dev/null 2>&1 || true
}
trap stop_servers EXIT
bash "$root/tests/servers/mariadb-start.sh" "$servers" > /dev/null
bash "$root/tests/servers/pg-start.sh" "$servers" > /dev/null
eval "$(sed 's/^/my_/' "$servers/mariadb.env")"
eval "$(sed 's/^/pg_/' "$servers/postgres.env")"
export PGPASSWORD=$pg_password PGOPTIONS="-c client_min_messages=warning"
my() { mariadb --no-defaults -h "$my_host" -P "$my_port" -u "$my_user" "-p$my_password" "$my_database" "$@"; }
pg() { psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" "$@"; }
refusals_table="create table refusals (id int primary key, name varchar(20) check (name <> 'bad'))"
for refused in 0 11; do
    python3 - "$refused" refusals-$refused.csv <<'PY'
import sys
refused, path = int(sys.argv[1]), sys.argv[2]
bad = {70000 * (k + 1) // (refused + 1) for k in range(refused)}
with open(path, "w", newline="") as f:
    f.write("id,name\r\n")
    for i in range(1, 70001):
        f.write(f"{i},{'bad' if i in bad else 'n' + str(i)}\r\n")
PY
    for kind in MYSQL POSTGRESQL; do
        if [ $kind = MYSQL ]; then
            my -e "drop table if exists refusals; $refusals_table"
            target="Server=$my_host|Port=$my_port|Database=$my_database|UserName=$my_user|Password=$my_password|TargetTable=refusals"
            name=MariaDB
        else
            pg -c "drop table if exists refusals" -c "$refusals_table"
            target="Server=$pg_host|Port=$pg_port|Database=$pg_database|UserName=$pg_user|Password=$pg_password|TargetTable=public.refusals"
            name=PostgreSQL
        fi
        package refusals-$kind-$refused.qpk "DataSourceType=TEXT|Delimited=True|Delimiter=,|HeaderLines=1|FileEncoding=2|LineTerminator={CR}+{LF},{LF}|SourceFile=$work/refusals-$refused.csv|WriteRejected=False" \
            "DataTargetType=$kind|$target|TransformationType=ADD" "" "" id name
        before=$(load)
        start=$(date +%s.%N)
        "$runner" refusals-$kind-$refused.qpk > refusals-$kind-$refused.out || true
        end=$(date +%s.%N)
        if [ $kind = MYSQL ]; then held=$(my -N -e 'select count(*) from refusals'); else held=$(pg -At -c 'select count(*) from refusals'); fi
        printf '%-10s 70,000 rows, %2d refused: %6.2f s, %s rows in the table (load %s)\n' "$name" "$refused" \
            "$(echo "$end - $start" | bc)" "$held" "$before"
    done
done
