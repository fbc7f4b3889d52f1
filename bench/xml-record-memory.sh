#!/usr/bin/env bash
# Peak resident memory and seconds of the runner loading an XML document of about 60 MB whose
# records carry 900 attributes each (5,600 records) into SQLite: the memory a record takes while it
# is read is what bounds the run, not the document. Then a document of MIB MiB (1024 unless given)
# of plain records with four elements each: the runner loading it into SQLite, and Python's
# xml.etree.ElementTree.iterparse reading each record's elements from the same file (the document's
# root cleared after each record, so that it keeps none), rows per second and peak memory of each.
# The machine's load average goes beside each figure.
#
# Usage: bench/xml-record-memory.sh [BUILD_DIR [MIB]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mib=${2:-1024}
runner=$build/bin/ferrolin-run
# shellcheck source=bench/bench-helpers.sh
source "$root/bench/bench-helpers.sh"
require_built "$build" "$runner"
enter_work "$build/bench-xml-memory"

python3 - wide.xml <<'PY'
import sys
attributes = "".join(f' a{k}="v{k}"' for k in range(1, 901))
with open(sys.argv[1], "w") as f:
    f.write("<t>\n")
    for i in range(5600):
        f.write(f"<r{attributes}><id>{i}</id><name>n{i}</name></r>\n")
    f.write("</t>\n")
PY
sqlite3 wide.db "create table t (id integer, name varchar(20))"
package wide.qpk "DataSourceType=XML|SourceFile=$work/wide.xml|XMLTableTag=t|XMLRecordTag=r|XMLIgnoreTags=True" \
    "DataTargetType=SQLITE|Database=$work/wide.db|TargetTable=t|TransformationType=ADD" "" "" id name
before=$(cut -d' ' -f1 /proc/loadavg)
measure xml "$runner" wide.qpk
rows=$(sqlite3 wide.db "select count(*) from t")
printf 'XML %s MB, 900 attributes per record: %d rows, %.2f s, peak %d MB (load %s)\n' \
    "$(( $(stat -c %s wide.xml) / 1000000 ))" "$rows" "$(seconds xml)" "$(( $(peak xml) * 1024 / 1000000 ))" "$before"

python3 - plain.xml "$mib" <<'PY'
import sys
size = int(sys.argv[2]) * 1024 * 1024
with open(sys.argv[1], "w") as f:
    f.write("<t>\n")
    i = written = 0
    while written < size:
        chunk = "".join(f"<r><id>{n}</id><name>name {n}</name><city>City {n % 977}</city>"
                        f"<amount>{n % 100000}.{n % 100:02d}</amount></r>\n" for n in range(i, i + 10000))
        f.write(chunk)
        written += len(chunk)
        i += 10000
    f.write("</t>\n")
PY
sqlite3 plain.db "create table t (id integer, name varchar(20), city varchar(20), amount varchar(20))"
package plain.qpk "DataSourceType=XML|SourceFile=$work/plain.xml|XMLTableTag=t|XMLRecordTag=r|XMLIgnoreTags=True" \
    "DataTargetType=SQLITE|Database=$work/plain.db|TargetTable=t|TransformationType=ADD" "" "" id name city amount
before=$(cut -d' ' -f1 /proc/loadavg)
measure plain "$runner" plain.qpk
rows=$(sqlite3 plain.db "select count(*) from t")
rm plain.db
printf 'XML %s MiB, plain records, runner into SQLite: %d rows, %.1f s (%.1f s of CPU), %d rows/s, peak %d MB (load %s)\n' \
    "$(( $(stat -c %s plain.xml) / 1048576 ))" "$rows" "$(seconds plain)" "$(client_cpu plain)" "$(rate plain "$rows")" \
    "$(( $(peak plain) * 1024 / 1000000 ))" "$before"
before=$(cut -d' ' -f1 /proc/loadavg)
cat > iterparse.py <<'PY'
import sys, xml.etree.ElementTree as ET
rows = 0
root = None
for event, element in ET.iterparse(sys.argv[1], events=("start", "end")):
    if event == "start":
        root = element if root is None else root
    elif element.tag == "r":
        values = [child.text for child in element]
        rows += 1
        root.clear()
with open("iterparse.rows", "w") as f:
    f.write(f"{rows}\n")
PY
measure iterparse python3 iterparse.py plain.xml
rows=$(cat iterparse.rows)
printf 'XML %s MiB, plain records, Python iterparse: %d rows, %.1f s (%.1f s of CPU), %d rows/s, peak %d MB (load %s)\n' \
    "$(( $(stat -c %s plain.xml) / 1048576 ))" "$rows" "$(seconds iterparse)" "$(client_cpu iterparse)" "$(rate iterparse "$rows")" \
    "$(( $(peak iterparse) * 1024 / 1000000 ))" "$before"
rm plain.xml
