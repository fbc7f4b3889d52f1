#!/usr/bin/env bash
# The MariaDB text load of dbaccess-vs-native.sh alone, in rounds, with what the server's process
# spent on each (user and system CPU seconds of mariadbd, from /proc, and the LOAD DATA statements
# and rollbacks it counted): ROWS rows of 10 columns
#   ferrolin-run (MYSQL, add: LOAD DATA from memory)   vs  mariadb LOAD DATA LOCAL INFILE of the file
# and, to tell what the server pays for, the same rows by the mariadb client in the engine's form:
#   tab-separated, backslash escapes, CHARACTER SET utf8mb4, one LOAD DATA      (native-tabs)
#   the same in loads of BATCH rows, each in a transaction of its own, in turn   (native-batches)
#   the same in three loads of a third of the rows each, on three connections at once (native-thirds)
# Every round loads each variant into the emptied table; the engine's table is checked against the
# native tool's.
#
# Usage: bench/mariadb-load-vs-native.sh [BUILD_DIR] [ROWS] [ROUNDS] [BATCH]
# MariaDB is started by tests/servers in a folder of this run, on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
rounds=${3:-3}
batch=${4:-30000}
runner=$build/bin/ferrolin-run

. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-mariadb"

make_data "$rows" data.csv
# The engine's form of the same rows (none of them holds a tab, a backslash or a line break).
tail -n +2 data.csv | tr -d '\r' | tr ',' '\t' > data.tsv
split -l "$batch" -d -a 4 data.tsv part-
split -n l/3 -d data.tsv third-

servers=$work/servers
mkdir -p "$servers/odbc/odbc.d"
: > "$servers/odbc/odbc.ini"
trap 'bash "$root/tests/servers/mariadb-stop.sh" "$servers" > /dev/null 2>&1 || true' EXIT
bash "$root/tests/servers/mariadb-start.sh" "$servers" > /dev/null
eval "$(sed 's/^/my_/' "$servers/mariadb.env")"
server_pid=$(cat "$servers/mariadb/mariadbd.pid")
# statements: the server's count of LOAD DATA statements and rollbacks so far ("loads rollbacks").
statements() {
    my -N -e "show global status where variable_name in ('Com_load', 'Com_rollback')" | sort | awk '{ printf "%s ", $2 }'
}

my() { mariadb --no-defaults -h "$my_host" -P "$my_port" -u "$my_user" "-p$my_password" "$my_database" "$@"; }
myl=(mariadb --no-defaults --local-infile=1 -h "$my_host" -P "$my_port" -u "$my_user" "-p$my_password" "$my_database")
my -e "$(data_table_sql "INTEGER PRIMARY KEY")"
write_package my.qpk data.csv id DataTargetType=MYSQL "Server=$my_host" "Port=$my_port" "Database=$my_database" \
    "UserName=$my_user" "Password=$my_password" TargetTable=bench TransformationType=ADD TargetObjectType=Table
csv_load="LOAD DATA LOCAL INFILE 'data.csv' INTO TABLE bench FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES"
tab_load() {
    echo "LOAD DATA LOCAL INFILE '$1' INTO TABLE bench CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' ($(echo $columns | tr ' ' ','))"
}
tabs_load=$(tab_load data.tsv)
batches_load=$(for part in part-*; do echo "START TRANSACTION; $(tab_load "$part"); COMMIT;"; done)
thirds_load=$(for part in third-*; do printf '%q ' "${myl[@]}" -e "$(tab_load "$part")"; echo '&'; done; echo wait)
my_sum() { my -N -B -e "select * from bench order by id" | md5sum | cut -d' ' -f1; }

variants="engine native native-tabs native-batches native-thirds"
# run VARIANT ROUND: one load of the variant into the emptied table, its time and the server's CPU.
run() {
    my -e "TRUNCATE bench"
    local loads rollbacks loads_after rollbacks_after
    read -r loads rollbacks <<< "$(statements)"
    case $1 in
    engine) timed "$1-$2" "$server_pid" "$runner" my.qpk ;;
    native) timed "$1-$2" "$server_pid" "${myl[@]}" -e "$csv_load" ;;
    native-tabs) timed "$1-$2" "$server_pid" "${myl[@]}" -e "$tabs_load" ;;
    native-batches) timed "$1-$2" "$server_pid" "${myl[@]}" -e "$batches_load" ;;
    native-thirds) timed "$1-$2" "$server_pid" bash -c "$thirds_load" ;;
    esac
    read -r loads_after rollbacks_after <<< "$(statements)"
    echo "$((loads_after - loads)) $((rollbacks_after - rollbacks))" > "$1-$2.statements"
    [ "$(my -N -e 'SELECT count(*) FROM bench')" = "$rows" ] || { echo "$1 loaded a wrong count" >&2; exit 1; }
    echo "$(my_sum)" > "$1-$2.sum"
}
# An untimed load first: the server's first load into a new table pays for its growing memory and
# files, which would count against whichever variant came first.
"${myl[@]}" -e "$tabs_load"
for round in $(seq 1 "$rounds"); do
    for variant in $variants; do run "$variant" "$round"; done
    cmp -s "engine-$round.sum" "native-$round.sum" || { echo "the engine's table differs from the native tool's" >&2; exit 1; }
done

echo "Rows: $rows, 10 columns; batches of $batch rows (native-batches); $(uptime)"
for round in $(seq 1 "$rounds"); do
    for variant in $variants; do
        read -r loads rollbacks < "$variant-$round.statements"
        printf 'round %d %-15s %6.2f s %9d rows/s   server CPU %6.2f s   %3d loads %3d rollbacks\n' "$round" \
            "$variant" "$(seconds "$variant-$round")" "$(rate "$variant-$round" "$rows")" \
            "$(cat "$variant-$round.cpu")" "$loads" "$rollbacks"
    done
    printf 'round %d ratio engine/native %.3f\n' "$round" \
        "$(python3 -c "print($(seconds "native-$round") / $(seconds "engine-$round"))")"
done
