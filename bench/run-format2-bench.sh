#!/usr/bin/env bash
# The second container format against age on one 1 GiB file, through the real command line: wall time
# of encrypt and decrypt with the key derivation taken out (age gets a generated key, so it derives
# nothing), and the command line's peak memory beside the derivation's own. Then bench_format2: the
# derivation at the defaults, the engine alone on the file, and a batch of 300 small texts.
#   BUILD_DIR   build folder holding src/cli/kelbraxo-cli and bench/bench_format2 (default: build-test)
#   RUNS        timed runs per command; the best is reported (default: 3)
#   SIZE_MIB    size of the plain file (default: 1024)
# age is for this comparison only (apt-get install age); without it only our own figures are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-test}
RUNS=${RUNS:-3}
CLI="$BUILD_DIR/src/cli/kelbraxo-cli"
BENCH="$BUILD_DIR/bench/bench_format2"
[ -x "$CLI" ] && [ -x "$BENCH" ] || { echo "build kelbraxo-cli and bench_format2 in $BUILD_DIR first" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelbraxo-bench2.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
PLAIN="$WORK/plain.txt"
head -c $((${SIZE_MIB:-1024} * 1024 * 1024)) /dev/urandom >"$PLAIN"

# "seconds peak-KiB" of the best of RUNS runs of "$@" (standard output to /dev/null).
best_of() {
    local best="" best_rss=""
    for _ in $(seq "$RUNS"); do
        rm -f "$WORK/plain.vyk" "$WORK/plain.age"
        [ -n "${PREPARE:-}" ] && $PREPARE
        sync
        local line
        # A shell runs the function; the peak memory counted is that of the largest process it waited for.
        line=$( { /usr/bin/time -f "%e %M" bash -c "$*" >/dev/null; } 2>&1 | tail -n 1)
        local took=${line% *} rss=${line#* }
        if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; best_rss=$rss; fi
    done
    echo "$best $best_rss"
}

cli_encrypt() { printf 'benchmark password\n' | "$CLI" encrypt --format 2 --password-stdin "$PLAIN"; }
cli_decrypt() { printf 'benchmark password\n' | "$CLI" decrypt --raw --password-stdin "$WORK/plain.vyk"; }
make_container() { cli_encrypt >/dev/null; }
# One derivation alone: a decryption with a wrong password stops right after it.
cli_derive() { printf 'wrong password\n' | "$CLI" decrypt --raw --password-stdin "$WORK/small.vyk" || true; }

export CLI WORK PLAIN
export -f cli_encrypt cli_decrypt make_container cli_derive

printf 'x' >"$WORK/small.txt"
printf 'benchmark password\n' | "$CLI" encrypt --format 2 --password-stdin "$WORK/small.txt"
read -r t_derive rss_derive < <(best_of cli_derive)
read -r t_enc rss_enc < <(best_of cli_encrypt)
read -r t_dec rss_dec < <(PREPARE=make_container best_of cli_decrypt)

echo "${SIZE_MIB:-1024} MiB file, best of $RUNS; load average: $(cut -d" " -f1-3 /proc/loadavg)"
echo "  key derivation alone (a wrong password)   ${t_derive} s, peak ${rss_derive} KiB"
sub() { printf '%.2f' "$(echo "$1 - $2" | bc -l)"; }
echo "  kelbraxo-cli encrypt --format 2           ${t_enc} s (without derivation $(sub "$t_enc" "$t_derive") s), peak ${rss_enc} KiB = derivation + $(( (rss_enc - rss_derive) / 1024 )) MiB"
echo "  kelbraxo-cli decrypt --raw                ${t_dec} s (without derivation $(sub "$t_dec" "$t_derive") s), peak ${rss_dec} KiB = derivation + $(( (rss_dec - rss_derive) / 1024 )) MiB"
if command -v age >/dev/null && command -v age-keygen >/dev/null; then
    age-keygen -o "$WORK/key" 2>/dev/null
    RECIPIENT=$(age-keygen -y "$WORK/key")
    age_encrypt() { age -r "$RECIPIENT" -o "$WORK/plain.age" "$PLAIN"; }
    age_encrypt_synced() { age_encrypt && sync "$WORK/plain.age"; }
    make_age() { age_encrypt; }
    age_decrypt() { age -d -i "$WORK/key" "$WORK/plain.age"; }
    export RECIPIENT
    export -f age_encrypt age_encrypt_synced make_age age_decrypt
    read -r a_enc a_rss_enc < <(best_of age_encrypt)
    read -r a_enc_sync _ < <(best_of age_encrypt_synced)
    read -r a_dec a_rss_dec < <(PREPARE=make_age best_of age_decrypt)
    ratio() { printf '%.2f' "$(echo "($1 - $2) / $3" | bc -l)"; }
    echo "  age -r (generated key)                    ${a_enc} s, peak ${a_rss_enc} KiB; with fsync of its output ${a_enc_sync} s"
    echo "  age -d                                    ${a_dec} s, peak ${a_rss_dec} KiB"
    echo "  ratio encrypt (ours fsyncs, against age with fsync): $(ratio "$t_enc" "$t_derive" "$a_enc_sync") (target <= 1.3)"
    echo "  ratio decrypt: $(ratio "$t_dec" "$t_derive" "$a_dec") (target <= 1.3)"
else
    echo "  age is not installed: no comparison"
fi
echo
KELBRAXO_BENCH_FILE="$PLAIN" KELBRAXO_BENCH_DIR="$WORK" "$BENCH"
