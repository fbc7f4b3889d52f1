#!/usr/bin/env bash
# Installs what is needed, builds into build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# A clean machine gains nothing from a compiler cache, and debug information would treble the size
# of the build: the test build is optimised, without either, so it fits on a small disk. It leaves
# NDEBUG undefined so that every FERROLIN_ASSERT runs under the tests.
export CCACHE_DISABLE=1
cmake -S . -B build -G Ninja -DPython3_EXECUTABLE=/usr/bin/python3 -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2" "-DCMAKE_C_FLAGS_RELEASE=-O2"
cmake --build build --parallel "$(nproc)"
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
