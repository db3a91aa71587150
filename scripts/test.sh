#!/usr/bin/env bash
# Installs what is missing, checks every C++ source against .clang-format, builds everything with
# warnings as errors, runs every test (those on Wayland in a leg of their own), then builds and runs the
# whole suite but the Wayland leg again with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, and last runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

Leg()
{
    echo "== $1: $(( SECONDS - LegStart )) s"
    LegStart=$SECONDS
}
LegStart=$SECONDS

scripts/check-format.sh
Leg "format check"

# The ordinary tree, with the C++ library's own checks (_GLIBCXX_ASSERTIONS: on wherever tests are built).
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELBRAXO_WERROR=ON
cmake --build build-test
Leg "ordinary build"
(cd build-test && ctest --output-on-failure --timeout 600 -j2 -LE wayland)
Leg "ordinary tests"
# Natively on a headless Wayland compositor (sway, keys from wtype): the dialogs, and the real program's
# hand-off, prompt, size over restarts and one window per session; each test bounded.
(cd build-test && ctest --output-on-failure --timeout 120 -L wayland)
Leg "wayland tests"

# The sanitizer tree: the same tests and the programs they start, instrumented; no benchmarks or fuzzers.
# Any report fails its test, leaks included; only leaks of system libraries are suppressed, each with
# its reason in the suppressions file. Test discovery runs the test programs, so the settings hold for
# the build as well.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan-system-libraries.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELBRAXO_WERROR=ON \
    -DKELBRAXO_SANITIZE=ON -DKELBRAXO_BUILD_BENCH=OFF
cmake --build build-sanitize
Leg "sanitizer build"
(cd build-sanitize && ctest --output-on-failure --timeout 600 -j2 -LE wayland)
Leg "sanitizer tests"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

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
Leg "fuzzing"
