#!/usr/bin/env bash
# Timings of the runner where a failure or a shape of input used to cost far more than the rows:
#   XML records in one table element, N = 10,000 .. 80,000 (seconds per run: linear in N)
#   a 70,000-row add into MariaDB and into PostgreSQL, without and with 11 refused rows (the
#     refused batches narrowed)
#   SIGTERM while the SQL before runs a statement that would never end (SQLite recursive CTE):
#     seconds from the signal to the runner's exit
#   a re-run of an add of REFUSED_ROWS rows whose first 82 % are in the table already (a load that
#     broke off, run again), into SQLite, PostgreSQL, MariaDB and Firebird, beside the same load into
#     the empty table
#   SIGTERM 2 s into an add of 1,000,000 rows that the server refuses every one of (a check), on
#     each kind: seconds from the signal to the runner's exit, its exit code and the rows held
#   Firebird add or update of REFUSED_ROWS rows (half the keys present) into a table of 3 columns and
#     into one of 10: seconds, and the run log's note on its connections where it wrote one
# The machine's load average goes beside each figure: a busy machine makes every figure larger.
#
# Usage: bench/reliability-timings.sh [BUILD_DIR] [REFUSED_ROWS]
# MariaDB, PostgreSQL and Firebird are started by tests/servers in a folder of this run, on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runner=$build/bin/ferrolin-run
refused_rows=${2:-200000}
. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-reliability"
load() { cut -d' ' -f1 /proc/loadavg; }
# stop_after_2s NAME: runs the package NAME.qpk and sends the runner SIGTERM 2 s later; its exit code,
# the seconds from the signal to its exit and the load average then in stop_code, stop_seconds and
# stop_load.
stop_after_2s() {
    local pid start
    "$runner" "$1.qpk" > "$1.out" 2>&1 &
    pid=$!
    sleep 2
    stop_load=$(load)
    start=$(date +%s.%N)
    kill -TERM "$pid"
    stop_code=0
    wait "$pid" || stop_code=$?
    stop_seconds=$(echo "$(date +%s.%N) - $start" | bc)
}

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
stop_after_2s stop
printf 'SIGTERM in the SQL before: exit %d after %.2f s (load %s)\n' "$stop_code" "$stop_seconds" "$stop_load"

# --- Refusals in a plain add (MariaDB, PostgreSQL) ------------------------------------------------
servers=$work/servers
mkdir -p "$servers/odbc/odbc.d"
: > "$servers/odbc/odbc.ini"
stop_servers() {
    bash "$root/tests/servers/mariadb-stop.sh" "$servers" > /dev/null 2>&1 || true
    bash "$root/tests/servers/pg-stop.sh" "$servers" > /dev/null 2>&1 || true
    bash "$root/tests/servers/firebird-stop.sh" "$servers" > /dev/null 2>&1 || true
}
trap stop_servers EXIT
bash "$root/tests/servers/mariadb-start.sh" "$servers" > /dev/null
bash "$root/tests/servers/pg-start.sh" "$servers" > /dev/null
bash "$root/tests/servers/firebird-start.sh" "$servers" > /dev/null
eval "$(sed 's/^/my_/' "$servers/mariadb.env")"
eval "$(sed 's/^/pg_/' "$servers/postgres.env")"
eval "$(sed 's/^/fb_/' "$servers/firebird.env")"
fb_db="$fb_host/$fb_port:$fb_database"
export PGPASSWORD=$pg_password PGOPTIONS="-c client_min_messages=warning"
my() { mariadb --no-defaults -h "$my_host" -P "$my_port" -u "$my_user" "-p$my_password" "$my_database" "$@"; }
pg() { psql -X -q -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_database" "$@"; }
fb() { isql-fb -q -user "$fb_user" -password "$fb_password" "$fb_db" "$@"; }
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

# --- Mostly refused rows, and a stop among them (every kind) ---------------------------------------
# kind_sql KIND STATEMENT: runs the statement on the kind's database; kind_count KIND TABLE: its rows.
kind_sql() {
    case $1 in
    SQLITE) sqlite3 "$work/refused.db" "$2" ;;
    MYSQL) my -e "$2" ;;
    POSTGRESQL) pg -c "$2" ;;
    INTERBASE) printf '%s;\ncommit;\n' "$2" | fb ;;
    esac
}
kind_count() {
    case $1 in
    SQLITE) sqlite3 "$work/refused.db" "select count(*) from $2" ;;
    MYSQL) my -N -e "select count(*) from $2" ;;
    POSTGRESQL) pg -At -c "select count(*) from $2" ;;
    INTERBASE) echo "set heading off; select count(*) from $2;" | fb | tr -d ' \n' ;;
    esac
}
# kind_target KIND TABLE: the package's target lines.
kind_target() {
    case $1 in
    SQLITE) echo "DataTargetType=SQLITE|Database=$work/refused.db|TargetTable=$2" ;;
    MYSQL) echo "DataTargetType=MYSQL|Server=$my_host|Port=$my_port|Database=$my_database|UserName=$my_user|Password=$my_password|TargetTable=$2" ;;
    POSTGRESQL) echo "DataTargetType=POSTGRESQL|Server=$pg_host|Port=$pg_port|Database=$pg_database|UserName=$pg_user|Password=$pg_password|TargetTable=public.$2" ;;
    INTERBASE) echo "DataTargetType=INTERBASE|Server=$fb_host|Port=$fb_port|Database=$fb_db|UserName=$fb_user|Password=$fb_password|TargetTable=${2^^}" ;;
    esac
}
kind_name() { case $1 in SQLITE) echo SQLite ;; MYSQL) echo MariaDB ;; POSTGRESQL) echo PostgreSQL ;; INTERBASE) echo Firebird ;; esac; }
# rows_package FILE KIND TABLE DATA TRANSFORMATION KEY FIELD...: DATA (id,name[,qty...]) into TABLE.
rows_package() {
    local out=$1 kind=$2 table=$3 data=$4 transformation=$5 key=$6
    shift 6
    package "$out" "DataSourceType=TEXT|Delimited=True|Delimiter=,|HeaderLines=1|FileEncoding=2|LineTerminator={CR}+{LF},{LF}|SourceFile=$work/$data|WriteRejected=False|AbortOnError=False" \
        "$(kind_target "$kind" "$table")|TransformationType=$transformation" "" "$key" "$@"
    # Firebird's catalogue keeps the names upper-cased.
    [ "$kind" != INTERBASE ] || sed -i 's/^Field=\(.*\)/Field=\U\1/' "$out"
}
python3 - "$refused_rows" <<'PY'
import sys
n = int(sys.argv[1])
with open("rerun.csv", "w", newline="") as f:
    f.write("id,name\r\n" + "".join(f"{i},n{i}\r\n" for i in range(1, n + 1)))
with open("present.csv", "w", newline="") as f:
    f.write("id,name\r\n" + "".join(f"{i},n{i}\r\n" for i in range(1, n * 82 // 100 + 1)))
with open("bad.csv", "w", newline="") as f:
    f.write("id,name\r\n" + "".join(f"{i},bad\r\n" for i in range(1, 1000001)))
with open("wide.csv", "w", newline="") as f:
    f.write("id,name,qty,c4,c5,c6,c7,c8,c9,c10\r\n" + "".join(
        f"{i},n{i},{i % 1000},a{i % 7},b{i % 11},c{i % 13},d{i},{i % 5},e{i % 17},f{i % 19}\r\n" for i in range(1, n + 1)))
PY
sqlite3 refused.db "select 1" > /dev/null
for kind in SQLITE POSTGRESQL MYSQL INTERBASE; do
    name=$(kind_name $kind)
    rows_package rerun-$kind.qpk $kind rerun rerun.csv ADD "" id name
    rows_package present-$kind.qpk $kind rerun present.csv ADD "" id name
    for run in empty present; do
        kind_sql $kind "drop table rerun" > /dev/null 2>&1 || true
        kind_sql $kind "create table rerun (id int not null primary key, name varchar(20))"
        [ $run = empty ] || "$runner" present-$kind.qpk > /dev/null
        before=$(load)
        start=$(date +%s.%N)
        "$runner" rerun-$kind.qpk > rerun-$kind-$run.out || true
        end=$(date +%s.%N)
        printf '%-10s add of %d rows into a table %-21s %7.2f s, %s rows in the table (load %s)\n' "$name" \
            "$refused_rows" "$([ $run = empty ] && echo "empty:" || echo "holding 82 % of them:")" \
            "$(echo "$end - $start" | bc)" "$(kind_count $kind rerun)" "$before"
    done
    kind_sql $kind "drop table refusing" > /dev/null 2>&1 || true
    kind_sql $kind "create table refusing (id int not null primary key, name varchar(20) check (name <> 'bad'))"
    rows_package bad-$kind.qpk $kind refusing bad.csv ADD "" id name
    stop_after_2s bad-$kind
    printf '%-10s SIGTERM 2 s into 1,000,000 refused rows: exit %d after %.2f s, %s rows in the table (load %s)\n' \
        "$name" "$stop_code" "$stop_seconds" "$(kind_count $kind refusing)" "$stop_load"
done

# --- Firebird add or update into narrow and wide tables -------------------------------------------
for shape in narrow wide; do
    if [ $shape = narrow ]; then
        cols="id int not null primary key, name varchar(20), qty int"
        fields=(id name qty)
    else
        cols="id int not null primary key, name varchar(20), qty int, c4 varchar(10), c5 varchar(10), c6 varchar(10), c7 varchar(20), c8 int, c9 varchar(10), c10 varchar(10)"
        fields=(id name qty c4 c5 c6 c7 c8 c9 c10)
    fi
    kind_sql INTERBASE "drop table upsert_$shape" > /dev/null 2>&1 || true
    kind_sql INTERBASE "create table upsert_$shape ($cols)"
    rows_package fb-$shape.qpk INTERBASE upsert_$shape wide.csv ADDUPDATE id "${fields[@]}"
    kind_sql INTERBASE "insert into upsert_$shape (id) select first $((refused_rows / 2)) 2 * row_number() over () from rdb\$relation_fields a, rdb\$relation_fields b"
    before=$(load)
    start=$(date +%s.%N)
    "$runner" fb-$shape.qpk > fb-$shape.out || true
    end=$(date +%s.%N)
    lanes=$(grep -rhoa 'The rows are [a-z]* on [a-z0-9]* connections*' --include='*.log' . | tail -1 || true)
    printf 'Firebird   add or update of %d rows (half present), %s table (%d columns): %6.2f s, %s rows%s (load %s)\n' \
        "$refused_rows" $shape ${#fields[@]} "$(echo "$end - $start" | bc)" "$(kind_count INTERBASE upsert_$shape)" \
        "${lanes:+, $lanes}" "$before"
done
