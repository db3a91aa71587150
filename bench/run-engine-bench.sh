#!/usr/bin/env bash
# Times file encryption side by side on one 256 MiB file: openssl enc with its default (hardware)
# AES and with AES-NI and SSSE3 masked off, EncryptFileToContainer with the hardware path and with the
# table cipher forced, and kelbraxo-cli encrypt when it has been built. Every timed run writes a new
# output file (the earlier one is removed untimed); replacing a file of the same size, which also pays
# for freeing the old one, is shown for openssl and the engine as context. Then the engine's own
# benchmarks (cipher MB/s, the block loop's cost per block, decryption peak memory).
#   BUILD_DIR   build folder holding bench/bench_engine (default: build-engine)
#   RUNS        timed runs per command; the best is reported (default: 3)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-engine}
RUNS=${RUNS:-3}
BENCH="$BUILD_DIR/bench/bench_engine"
CLI="${KELBRAXO_CLI:-$BUILD_DIR/src/cli/kelbraxo-cli}"
[ -x "$BENCH" ] || { echo "build $BENCH first (target bench_engine)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelbraxo-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
PLAIN="$WORK/plain.txt"
head -c $((256 * 1024 * 1024)) /dev/urandom >"$PLAIN"
KEY=$(printf 'benchmark passwo' | od -An -tx1 | tr -d ' \n')

# Best wall-clock seconds of RUNS runs of "$@", each writing OUTPUT anew (REPLACE=1: over a copy of
# the plain file).
best_of() {
    local output=$1
    shift
    local best=""
    for _ in $(seq "$RUNS"); do
        local start end took
        rm -f "$output"
        if [ "${REPLACE:-0}" = 1 ]; then cp "$PLAIN" "$output"; fi
        sync
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
    done
    printf '%.3f' "$best"
}

openssl_enc() { openssl enc -aes-128-ecb -nopad -K "$KEY" -in "$PLAIN" -out "$WORK/openssl.out"; }
openssl_soft() { OPENSSL_ia32cap="~0x200020000000000" openssl_enc; }
# For context only: our file operation also waits until the container is on the disk.
openssl_synced() { openssl_enc && sync "$WORK/openssl.out"; }
cli_encrypt() { printf 'benchmark password\n' | "$CLI" encrypt --password-stdin "$PLAIN"; }

# Best milliseconds of RUNS repetitions of one encryption of the same file by bench_engine.
engine_ms() {
    KELBRAXO_BENCH_FILE="$PLAIN" KELBRAXO_BENCH_DIR="$WORK" "$BENCH" --benchmark_filter="EncryptFile/$1/" \
        --benchmark_repetitions="$RUNS" --benchmark_format=csv 2>/dev/null |
        awk -F, '/EncryptFile/ && !/_(mean|median|stddev|cv)"/ { if (best == "" || $3 < best) best = $3 } END { print best }'
}

sync
t_openssl=$(best_of "$WORK/openssl.out" openssl_enc)
t_openssl_soft=$(best_of "$WORK/openssl.out" openssl_soft)
t_openssl_synced=$(best_of "$WORK/openssl.out" openssl_synced)
t_openssl_replacing=$(REPLACE=1 best_of "$WORK/openssl.out" openssl_enc)
t_engine=$(printf '%.3f' "$(echo "$(engine_ms hardware) / 1000" | bc -l)")
t_engine_table=$(printf '%.3f' "$(echo "$(engine_ms table) / 1000" | bc -l)")
t_engine_replacing=$(printf '%.3f' "$(echo "$(engine_ms hardware_replacing) / 1000" | bc -l)")
t_cli=""
[ -x "$CLI" ] && t_cli=$(best_of "$WORK/plain.vyk" cli_encrypt)

ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
echo "256 MiB file, best of $RUNS (seconds); load average: $(cut -d" " -f1-3 /proc/loadavg)"
echo "  openssl enc -aes-128-ecb (default AES)        $t_openssl"
echo "  openssl enc, AES-NI and SSSE3 masked off      $t_openssl_soft"
echo "  openssl enc (default AES), then fsync output  $t_openssl_synced   (context: the engine fsyncs)"
echo "  EncryptFileToContainer (hardware path)        $t_engine   = $(ratio "$t_engine" "$t_openssl") x openssl default (target <= 1.5)"
echo "  EncryptFileToContainer (table cipher forced)  $t_engine_table   = $(ratio "$t_engine_table" "$t_openssl_soft") x openssl without AES-NI (target <= 1.0)"
echo "  replacing a file of the same size: openssl $t_openssl_replacing, EncryptFileToContainer $t_engine_replacing = $(ratio "$t_engine_replacing" "$t_openssl_replacing") x"
if [ -n "$t_cli" ]; then
    echo "  kelbraxo-cli encrypt --password-stdin         $t_cli   = $(ratio "$t_cli" "$t_openssl") x openssl default (target <= 1.5)"
else
    echo "  kelbraxo-cli not built ($CLI)"
fi
echo
KELBRAXO_BENCH_DIR="$WORK" "$BENCH" --benchmark_filter='BlockCipher|EncryptStreamInMemory|DecryptToLines' 2>/dev/null
