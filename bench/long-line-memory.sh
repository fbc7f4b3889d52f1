#!/usr/bin/env bash
# Peak memory on a text source with one long line: a file whose second row holds one value of
# 50 MB is read
#   1. by the data reader alone (DataReaderBench's long-line cases, each in a process of its own),
#   2. by a whole run of the import engine into SQLite through the "SQLite3" ODBC driver
#      (build/bin/ferrolin-run): the value on one line, quoted over 50 lines, and on one line into
#      an INTEGER column, so that the row is rejected (run log and rejected-records file),
# and the peak resident memory of each process is printed with its ratio to the value's size, then
# the size of the run log that reported the rejected row.
#
# Usage: bench/long-line-memory.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runner=$build/bin/ferrolin-run
bench=$build/bin/DataReaderBench

. "$root/bench/bench-helpers.sh"
require_built "$build" "$runner" "$bench"
enter_work "$build/bench-long-line"
value_mb=50

# peak_mb COMMAND...: runs the command and prints its peak resident memory in MB (10^6 bytes).
peak_mb() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys
done = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
if done.returncode != 0:
    sys.exit(f"{' '.join(sys.argv[1:])} failed with exit code {done.returncode}")
print(f"{resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024 / 1e6:.0f}")
PY
}

report() {
    printf '%-50s peak %5d MB   %.1f x the value\n' "$1" "$2" "$(python3 -c "print($2 / $value_mb)")"
}

# make_long_data QUOTED FILE: a header line, a row with the long value, a short row.
make_long_data() {
    python3 - "$1" "$2" "$value_mb" <<'PY'
import sys
quoted, path, mb = sys.argv[1] == "1", sys.argv[2], int(sys.argv[3])
piece = b"x" * (1000 * 1000 - 2)
with open(path, "wb") as f:
    f.write(b"id,note,tail\r\n1," + (b'"' if quoted else b""))
    for _ in range(mb):
        f.write(piece + (b"\r\n" if quoted else b"xx"))
    f.write((b'"' if quoted else b"") + b",end\r\n2,short,end\r\n")
PY
}

# make_package FILE DATA QUOTE
make_package() {
    package "$1" "DataSourceType=TEXT|Delimited=True|Delimiter=,|Quote=$3|HeaderLines=1|FileEncoding=2|SourceFile=$2|LineTerminator={CR}+{LF}|WriteRejected=True|AbortOnError=False" \
        "DataTargetType=ODBC|Server=DRIVER=SQLite3;Database=$work/target.db|TargetTable=longline|TransformationType=ADD|TargetObjectType=Table" \
        "" "" id note tail
}

report "reader alone, one line" "$(peak_mb "$bench" --benchmark_filter=BM_LongLineUnquoted)"
report "reader alone, quoted over 50 lines" "$(peak_mb "$bench" --benchmark_filter=BM_LongLineQuotedOverLines)"

# run LABEL QUOTED NOTE-COLUMN-TYPE: a whole run; with an INTEGER column the long value rejects its
# row, which then goes to the run log's message and to the rejected-records file.
run() {
    local label=$1 quoted=$2 type=$3
    rm -f target.db Ferl.log "Rejected Records.tab"
    sqlite3 target.db "CREATE TABLE longline (id INTEGER, note $type, tail TEXT)"
    make_long_data "$quoted" data.csv
    make_package run.qpk data.csv "$([ "$quoted" = 1 ] && echo '"' || true)"
    report "whole run into SQLite, $label" "$(peak_mb "$runner" run.qpk)"
}
run "one line" 0 TEXT
[ "$(sqlite3 target.db "SELECT count(*) FROM longline WHERE length(note) >= $value_mb * 1000000")" = 1 ] ||
    { echo "the long value did not reach the target whole" >&2; exit 1; }
run "quoted over 50 lines" 1 TEXT
[ "$(sqlite3 target.db "SELECT count(*) FROM longline WHERE length(note) >= $value_mb * 1000000")" = 1 ] ||
    { echo "the long value did not reach the target whole" >&2; exit 1; }
run "one line, the row rejected" 0 INTEGER
[ "$(stat -c %s "Rejected Records.tab")" -ge $((value_mb * 1000000)) ] ||
    { echo "the rejected row did not reach the rejected-records file whole" >&2; exit 1; }
# The log quotes the rejected value only in part.
printf '%-50s %5d KB\n' "run log after the rejected row" "$(( $(stat -c %s Ferl.log) / 1000 ))"
[ "$(stat -c %s Ferl.log)" -lt 100000 ] || { echo "the run log holds the long value" >&2; exit 1; }
