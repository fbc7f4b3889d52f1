#!/usr/bin/env bash
# The workbook and JSON sources next to their Python peers in one run, on DocumentSourcesBench's
# files: the 10-column sheet against openpyxl's read-only mode (python3-openpyxl, every cell
# value), the array of 10-member objects against json.load (its C parser; parse only). Rows per
# second of each, and the load average of the machine.
#
# Usage: bench/document-sources-vs-python.sh [ROWS] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-1000000}
build=$(cd "${2:-$root/build}" && pwd)
bench=$build/bin/DocumentSourcesBench
[ -x "$bench" ] || { echo "build DocumentSourcesBench first: cmake --build $build" >&2; exit 1; }
tmp=${TMPDIR:-/tmp}
# Debian's Python, which has python3-openpyxl.
python=${PYTHON:-/usr/bin/python3}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
ours() { "$bench" --benchmark_filter="^$1/$rows/" 2>/dev/null | grep "^BM_" | grep -o "items_per_second=[^ ]*"; }
echo "xlsx ours:           $(ours BM_ExcelSheet)"
"$python" - "$tmp/ferrolin-docs-bench-$rows-sheet.xlsx" <<'PY'
import sys, time
from openpyxl import load_workbook
start = time.monotonic()
book = load_workbook(sys.argv[1], read_only=True)
rows = sum(1 for _ in book["Data"].iter_rows(values_only=True))
print(f"xlsx openpyxl:       items_per_second={rows / (time.monotonic() - start) / 1000:.1f}k/s")
PY
echo "JSON ours:           $(ours BM_JsonArray)"
"$python" - "$tmp/ferrolin-docs-bench-$rows-array.json" <<'PY'
import json, sys, time
start = time.monotonic()
with open(sys.argv[1], "rb") as f:
    rows = len(json.load(f))
print(f"JSON json.load:      items_per_second={rows / (time.monotonic() - start) / 1000:.1f}k/s")
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
