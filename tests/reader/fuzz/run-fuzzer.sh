#!/bin/bash
# Builds the line splitters' libFuzzer target (SplitFuzz.cpp: reader/TextSplitters against the former
# splitters) with clang and the address and undefined-behaviour sanitizers, and runs it from the
# seeds that the harness's driver in a configured build tree writes ("fuzz_splitters --seeds DIR").
#
#   bash tests/reader/fuzz/run-fuzzer.sh [BUILD_DIR [RUNS]]
#
# Inputs that crash, and the whole log (fuzz.log), are left in the work folder it prints.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-1000000}"
work="$(mktemp -d /tmp/ferrolin-splitters-fuzz-XXXXXX)"
echo "work folder: $work"
mkdir -p "$work/corpus" "$work/seeds"
"$build/bin/fuzz_splitters" --seeds "$work/seeds"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer -I"$root" -I"$root/tests" -I"$root/tests/reader" $(pkg-config --cflags Qt6Core) -fPIC)
sources=("$root/tests/reader/fuzz/SplitFuzz.cpp" "$root/tests/reader/fuzz/ReferenceSplitters.cpp"
         "$root/reader/TextSplitters.cpp")
clang++ "${flags[@]}" "${sources[@]}" $(pkg-config --libs Qt6Core) -pthread -o "$work/fuzz_splitters"
cd "$work"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ./fuzz_splitters -runs="$runs" -max_len=4096 -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=20 \
    -print_final_stats=1 corpus seeds 2>&1 | tee fuzz.log | grep -v "# Uses:" | tail -25
