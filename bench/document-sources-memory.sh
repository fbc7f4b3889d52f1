#!/usr/bin/env bash
# Rows per second and peak resident memory of the workbook and JSON sources at 100,000 and at
# 1,000,000 rows: each case of DocumentSourcesBench in a process of its own, so that each peak is
# its own. The input files are made once in the temporary folder.
#
# Usage: bench/document-sources-memory.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench=$build/bin/DocumentSourcesBench
[ -x "$bench" ] || { echo "build DocumentSourcesBench first: cmake --build $build" >&2; exit 1; }
for case in BM_ExcelSheet/100000 BM_ExcelSheet/1000000 BM_JsonArray/100000 BM_JsonArray/1000000; do
    "$bench" --benchmark_filter="^$case/" 2>/dev/null | grep "^BM_"
done
