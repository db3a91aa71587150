#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test,
# then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELBRAXO_WERROR=ON
cmake --build build-test
(cd build-test && ctest --output-on-failure --timeout 600 -j2)

# Coverage-guided fuzzing of the readers of outside data.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELBRAXO_BUILD_FUZZ=ON -DKELBRAXO_BUILD_GUI=OFF -DKELBRAXO_BUILD_TESTS=OFF -DKELBRAXO_BUILD_BENCH=OFF
cmake --build build-fuzz
for fuzzer in build-fuzz/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    echo "== $(basename "$fuzzer") for ${KELBRAXO_FUZZ_SECONDS:-60} s"
    corpus=$(mktemp -d)
    "$fuzzer" -max_total_time="${KELBRAXO_FUZZ_SECONDS:-60}" -max_len=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
    rm -rf "$corpus"
done
