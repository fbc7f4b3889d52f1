#!/usr/bin/env bash
# Peak resident memory and seconds of the runner loading an XML document of about 60 MB whose
# records carry 900 attributes each (5,600 records) into SQLite: the memory a record takes while it
# is read is what bounds the run, not the document. The machine's load average goes beside each
# figure.
#
# Usage: bench/xml-record-memory.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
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
