#!/bin/bash
# Builds the network parsers' libFuzzer target (NetFuzz.cpp: journal gateway answers, FTP control
# replies) with clang and the address and undefined-behaviour sanitizers, and runs it from its seeds
# (its start writes them into the empty corpus folder).
#
#   bash tests/platform/net/fuzz/run-fuzzer.sh [RUNS]
#
# Inputs that crash, and the whole log (fuzz.log), are left in the work folder it prints.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../../.." && pwd)"
runs="${1:-1000000}"
work="$(mktemp -d /tmp/ferrolin-net-fuzz-XXXXXX)"
echo "work folder: $work"
mkdir -p "$work/corpus"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer -DFERROLIN_LIBFUZZER -I"$root" -I"$root/tests" $(pkg-config --cflags Qt6Core) -fPIC)
clang++ "${flags[@]}" "$root/tests/platform/net/fuzz/NetFuzz.cpp" "$root/tests/support/FuzzDriver.cpp" \
    "$root/platform/net/JournalExport.cpp" "$root/platform/net/FtpControl.cpp" \
    $(pkg-config --libs Qt6Core) -pthread -o "$work/fuzz_net"
cd "$work"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ./fuzz_net -runs="$runs" -max_len=65536 -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=20 \
    -print_final_stats=1 corpus 2>&1 | tee fuzz.log | grep -v "# Uses:" | tail -25
