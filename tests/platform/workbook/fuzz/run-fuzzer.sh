#!/bin/bash
# Builds the .xls reader's libFuzzer target with clang, the address and undefined-behaviour
# sanitizers, and runs it from seeds: the workbook streams of the fixtures in tests/data/xls and of
# a workbook python3-xlwt writes. Needs a configured build tree (for the foundation library).
#
#   bash tests/platform/workbook/fuzz/run-fuzzer.sh [BUILD_DIR [RUNS]]
#
# Inputs that crash, and the whole log (fuzz.log), are left in the work folder it prints.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-100000}"
work="$(mktemp -d /tmp/ferrolin-xls-fuzz-XXXXXX)"
echo "work folder: $work"
mkdir -p "$work/seeds" "$work/corpus"

/usr/bin/python3 - "$root/tests/data/xls" "$work/seeds" <<'PY'
import glob, os, sys, xlwt, datetime
from xlrd import compdoc
src, out = sys.argv[1], sys.argv[2]
b = xlwt.Workbook(); s = b.add_sheet('S'); b.dates_1904 = 1
s.write(0, 0, 'text'); s.write(0, 1, 1.5); s.write(1, 0, 7); s.write(1, 1, True)
s.write(2, 0, datetime.date(2024, 3, 31), xlwt.easyxf(num_format_str='dd/mm/yyyy'))
s.write(3, 0, xlwt.Formula('A2*2'))
b.save(os.path.join(out, 'xlwt.xls'))
for name in glob.glob(os.path.join(src, '*.xls')) + [os.path.join(out, 'xlwt.xls')]:
    doc = compdoc.CompDoc(open(name, 'rb').read(), logfile=open(os.devnull, 'w'))
    for stream in ('Workbook', 'Book'):
        data = doc.get_named_stream(stream)
        if data:
            open(os.path.join(out, os.path.basename(name) + '.' + stream), 'wb').write(data)
            break
    if name.startswith(out):
        os.remove(name)
PY

flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer -I"$root" $(pkg-config --cflags Qt6Core libgsf-1 libzip libxml-2.0) -fPIC)
sources=("$root"/platform/workbook/*.cpp "$root/tests/platform/workbook/fuzz/XlsFuzz.cpp")
clang++ "${flags[@]}" "${sources[@]}" "$build/lib/libferrolin_foundation.a" \
    $(pkg-config --libs Qt6Core libgsf-1 libzip libxml-2.0 libgcrypt) -lbz2 -ldl -pthread -o "$work/fuzz_xls"

cd "$work"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ./fuzz_xls -runs="$runs" -max_len=65536 -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=20 \
    -print_final_stats=1 corpus seeds 2>&1 | tee fuzz.log | grep -v "# Uses:" | tail -25
