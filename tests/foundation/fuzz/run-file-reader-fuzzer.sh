#!/bin/bash
# Builds the text file reader's libFuzzer target (FileReaderFuzz.cpp: TzelFileReader's lines against
# a plain reference of the line rules) with clang and the address and undefined-behaviour
# sanitizers, and runs it from the seeds that the harness's driver in a configured build tree writes
# ("fuzz_file_reader --seeds DIR").
#
#   bash tests/foundation/fuzz/run-file-reader-fuzzer.sh [BUILD_DIR [RUNS]]
#
# Inputs that crash, and the whole log (fuzz.log), are left in the work folder it prints.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-1000000}"
work="$(mktemp -d /tmp/ferrolin-file-reader-fuzz-XXXXXX)"
echo "work folder: $work"
mkdir -p "$work/corpus" "$work/seeds"
"$build/bin/fuzz_file_reader" --seeds "$work/seeds"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer -I"$root" -I"$root/tests" -I"$root/tests/foundation" $(pkg-config --cflags Qt6Core) -fPIC)
sources=("$root/tests/foundation/fuzz/FileReaderFuzz.cpp")
for unit in ZelFileReader BufferedFileReader ZelToolsFiles ZelToolsDates ZelException ZelToolsStrings ZelSettings; do
    sources+=("$root/foundation/$unit.cpp")
done
clang++ "${flags[@]}" "${sources[@]}" $(pkg-config --libs Qt6Core) -pthread -o "$work/fuzz_file_reader"
cd "$work"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ./fuzz_file_reader -runs="$runs" -max_len=4096 -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=20 \
    -print_final_stats=1 corpus seeds 2>&1 | tee fuzz.log | grep -v "# Uses:" | tail -25
