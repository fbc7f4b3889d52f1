#!/usr/bin/env bash
# Runs the sample package: installs what is needed, builds the unattended runner, loads
# examples/customers.csv into a SQLite database through the "SQLite3" ODBC driver, and shows the
# target rows, the run log and the rejected records.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DPython3_EXECUTABLE=/usr/bin/python3
cmake --build build --target ferrolin-run --parallel "$(nproc)"

out="$PWD/build/sample"
rm -rf "$out"
mkdir -p "$out"
cp examples/customers.qpk examples/customers.csv "$out"/
sqlite3 "$out/sample.db" < examples/customers.sql

# The package names its files relative to the folder it runs in; the run log and the rejected-records
# file go to the all-users documents folder.
cd "$out"
export FERROLIN_COMMON_DOCUMENTS="$out"
rc=0
"$out/../bin/ferrolin-run" customers.qpk || rc=$?

echo
echo "Target rows ($out/sample.db, table customers):"
sqlite3 -header -column sample.db "SELECT * FROM customers ORDER BY id"
echo
echo "Run log: $out/Ferl.log"
cat Ferl.log
echo
echo "Rejected records: $out/Rejected Records.tab"
if [ -e "Rejected Records.tab" ]; then cat "Rejected Records.tab"; fi
exit "$rc"
