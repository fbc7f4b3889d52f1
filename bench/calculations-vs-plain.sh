#!/usr/bin/env bash
# What calculations cost a whole run: one delimited file of ROWS rows and 10 columns loaded by
# build/bin/ferrolin-run into SQLite (DataTargetType=SQLITE, add) by two packages, alternately,
# RUNS times each (5 unless told):
#   plain        four fields mapped to source fields (id, name, city, qty)
#   calculated   id mapped, three calculated fields (text, whole-number and decimal routines) and a
#                filter that drops the rows whose qty holds a 9
# Prints each package's median wall time, CPU seconds and peak memory, and how much dearer the
# calculated package is: the median of the ratios of the runs taken back to back (the machine's load
# weighs on both alike), and the ratio of the medians. The load average is printed before and after.
#
# Usage: bench/calculations-vs-plain.sh [BUILD_DIR] [ROWS] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
runs=${3:-5}
runner=$build/bin/ferrolin-run

. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-calculations"

make_data "$rows" data.csv
filter="(Length([name]) > 2) and (Pos('9', [qty]) = 0)"
source_keys="DataSourceType=TEXT|Delimited=True|Delimiter=,|Quote=\"|HeaderLines=1|FileEncoding=2|SourceFile=$work/data.csv|LineTerminator={CR}+{LF},{LF}|WriteRejected=False|AbortOnError=False"
target_keys="DataTargetType=SQLITE|Database=$work/target.db|TargetTable=bench|TransformationType=ADD|TargetObjectType=Table"
# shellcheck disable=SC2086 # one field per column
package plain.qpk "$source_keys|Filter=" "$target_keys" "" "" id +code name city +amount qty +ratio +flag +note +day
# shellcheck disable=SC2086
package calculated.qpk "$source_keys|Filter=$filter" "$target_keys" "" "" id +code +name +city +amount +qty +ratio \
    +flag +note +day "name:=UpperCase(Trim([name])) + ' ' + Copy([city], 1, 3)" \
    "qty:=IntToStr(StrToInt([qty]) * 2 + 1)" "total:=FloatToStr(Round(StrToFloat([amount]) * [qty] * 100) / 100)"

# Rows whose qty (i % 1000) holds no 9 pass the filter.
calculated_rows=$(python3 -c "print(sum('9' not in str(i % 1000) for i in range(1, $rows + 1)))")
table_sql="CREATE TABLE bench (id INTEGER, name VARCHAR(40), city VARCHAR(40), qty INTEGER, total DOUBLE PRECISION)"

# load NAME RUN: one load of package NAME into a new table, checked.
load() {
    rm -f target.db
    sqlite3 target.db "$table_sql"
    measure "$1-$2" "$runner" "$1.qpk"
    local want=$rows
    [ "$1" = calculated ] && want=$calculated_rows
    [ "$(sqlite3 target.db 'SELECT count(*) FROM bench')" = "$want" ] ||
        { echo "$1 loaded a wrong row count" >&2; exit 1; }
    [ "$1" = plain ] || [ "$(sqlite3 target.db "SELECT name, qty, total FROM bench WHERE id IN (7, 1000) ORDER BY id")" = \
        "$(printf 'NAME 7 Cit|15|61.25\nNAME 1000 Cit|1|0.0')" ] || { echo "the calculations gave wrong values" >&2; exit 1; }
}

echo "Load before: $(uptime)"
for run in $(seq 1 "$runs"); do
    # Which package goes first changes from run to run.
    if [ $((run % 2)) = 1 ]; then
        load plain "$run"
        load calculated "$run"
    else
        load calculated "$run"
        load plain "$run"
    fi
done
echo "Load after:  $(uptime)"

python3 - "$rows" "$runs" <<'PY'
import statistics, sys
rows, runs = int(sys.argv[1]), int(sys.argv[2])
def column(name, field):
    return [float(open(f"{name}-{r}.measure").read().split()[field]) for r in range(1, runs + 1)]
seconds = {n: column(n, 0) for n in ("plain", "calculated")}
for name in ("plain", "calculated"):
    wall = statistics.median(seconds[name])
    print(f"{name:10s} median {wall:6.2f} s ({int(rows / wall):8d} rows/s), CPU {statistics.median(column(name, 2)):6.2f} s, "
          f"peak {int(max(column(name, 1)))} KiB; runs: " + " ".join(f"{s:.2f}" for s in seconds[name]))
pairs = [c / p for c, p in zip(seconds["calculated"], seconds["plain"])]
print(f"Calculated vs plain, wall time: {(statistics.median(pairs) - 1) * 100:+.1f} % (median of the runs' ratios: "
      + " ".join(f"{r:.3f}" for r in pairs) + f"), {(statistics.median(seconds['calculated']) / statistics.median(seconds['plain']) - 1) * 100:+.1f} % (ratio of the medians)")
cpu = [c / p for c, p in zip(column("calculated", 2), column("plain", 2))]
print(f"Calculated vs plain, CPU time:  {(statistics.median(cpu) - 1) * 100:+.1f} %")
PY
