#!/usr/bin/env bash
# kelbraxo-cli decrypt as a stream, against openssl enc -d of the same body in the same run (the
# machine is shared, so ratios matter more than seconds; each pair is measured in alternation). Every
# container is read from WORK_ROOT; what each figure measures is printed with it:
#   1. a 1 GiB UTF-8 text container, the output into a file in WORK_ROOT: --raw, text, and openssl;
#   2. a 100 MiB container of German prose, the output into /dev/null: --raw, text, and openssl;
#   3. a 1 GiB text without a line end, the output into a file in WORK_ROOT: text and openssl;
# with each run's peak resident memory. Goals: peak <= 64 MiB; 1 GiB --raw <= 1.5 x and text <= 2 x
# openssl; 100 MiB to /dev/null --raw <= 1.5 x and text <= 2.5 x.
#   BUILD_DIR   build folder (default: build)
#   RUNS        timed runs per command (default: 3)
#   WORK_ROOT   the folder for the files, tmpfs for figures of the program rather than of a disk
#               (default: /dev/shm); it needs 5 x BIG_MIB + 2 x SMALL_MIB + 80 MiB free, about 5.3 GiB
#   BIG_MIB, SMALL_MIB  the two sizes (default: 1024 and 100), smaller for a quick try of the script
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
CLI="${KELBRAXO_CLI:-$BUILD_DIR/src/cli/kelbraxo-cli}"
[ -x "$CLI" ] || { echo "build $CLI first (target kelbraxo-cli)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time for the peak memory" >&2; exit 1; }
command -v openssl >/dev/null || { echo "needs openssl for the comparison" >&2; exit 1; }
ROOT=${WORK_ROOT:-/dev/shm}
BIG_MIB=${BIG_MIB:-1024}
SMALL_MIB=${SMALL_MIB:-100}
# The most that lies in WORK_ROOT at once: while the runs go on, three containers, their bodies (for
# openssl) and one output file; before, the texts beside their containers take less. The chunk and room
# for the file system's own needs come on top.
need_mib=$((5 * BIG_MIB + 2 * SMALL_MIB + 80))
free_kib=$(df -k --output=avail "$ROOT" | tail -1)
[ "$free_kib" -gt $((need_mib * 1024)) ] ||
    { echo "$ROOT has $((free_kib / 1024)) MiB free; the files need $need_mib MiB" >&2; exit 1; }
FS=$(stat -f -c %T "$ROOT")

WORK=$(mktemp -d "$ROOT/kelbraxo-cli-stream-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
MiB=$((1024 * 1024))

# 16 MiB of German words in UTF-8, lines of 20 to 100 bytes, repeated up to each size.
python3 - "$((16 * MiB))" "$WORK/chunk.txt" <<'PY'
import random, sys
random.seed(11)
words = ("und der die das nicht ist Straße Größe über für Mädchen schön Bäume Grüße können müssen Wetter "
         "heute morgen Abend Fenster Tür öffnen Schlüssel Häuser Brücke Flüsse Käse Brot Milch wir ihr sie "
         "haben gehen kommen laufen sprechen Frühling Sommer Herbst Winter Übung Ärger Öl zwölf fünf acht").split()
size, done, lines = int(sys.argv[1]), 0, []
while done < size:
    target, line = random.randint(20, 100), []
    while len(" ".join(line).encode()) < target:
        line.append(random.choice(words))
    data = (" ".join(line) + "\n").encode()
    lines.append(data)
    done += len(data)
open(sys.argv[2], "wb").write(b"".join(lines))
PY
repeat_to() { # repeat_to BYTES FILE: chunk.txt repeated, cut at the last line end before BYTES
    while cat "$WORK/chunk.txt"; do :; done | head -c "$1" >"$2" || true
    python3 - "$2" <<'PY'
import os, sys
size = os.path.getsize(sys.argv[1])
with open(sys.argv[1], "rb+") as text:
    text.seek(max(0, size - 4096))
    tail = text.read()
    text.truncate(size - len(tail) + tail.rindex(b"\n") + 1)
PY
}
repeat_to $((BIG_MIB * MiB)) "$WORK/big.txt"
repeat_to $((SMALL_MIB * MiB)) "$WORK/small.txt"
tr -d '\n' <"$WORK/big.txt" >"$WORK/oneline.txt"
printf 'pw\n' >"$WORK/pw"
"$CLI" encrypt --password-stdin "$WORK/big.txt" "$WORK/small.txt" "$WORK/oneline.txt" <"$WORK/pw"
KEY=70770000000000000000000000000000 # "pw", zero-filled to 16 bytes

# Correctness once: --raw gives the original, text the same for LF-only UTF-8 (plus a last LF). Then the
# texts go before the bodies come, so that the two never take room at once.
"$CLI" decrypt --raw --password-stdin "$WORK/big.vyk" <"$WORK/pw" | cmp -s - "$WORK/big.txt" ||
    echo "!! --raw output differs from the original"
"$CLI" decrypt --password-stdin "$WORK/small.vyk" <"$WORK/pw" | cmp -s - "$WORK/small.txt" ||
    echo "!! text output differs from the original"
rm -f "$WORK/big.txt" "$WORK/small.txt" "$WORK/oneline.txt" "$WORK/chunk.txt"
for name in big small oneline; do tail -c +16 "$WORK/$name.vyk" >"$WORK/$name.body"; done

measure() { # measure OUTPUT COMMAND...: prints "seconds peak_kib"
    # Wall time to the millisecond (time's own %e has hundredths, too coarse for 100 MiB into /dev/null).
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$WORK/time" "${@:2}" <"$WORK/pw" >"$1"
    end=$(date +%s%N)
    echo "$(echo "($end - $start) / 1000000000" | bc -l) $(cat "$WORK/time")"
}
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
max() { if [ -z "$1" ] || [ "$2" -gt "$1" ]; then echo "$2"; else echo "$1"; fi; }
ratio() { printf '%.2f' "$(echo "d = $2; if (d < 0.001) d = 0.001; $1 / d" | bc -l)"; }

# compare NAME OUTPUT MODES...: best wall time and highest peak of openssl and each mode, alternating.
compare() {
    local name=$1 out=$2
    shift 2
    declare -A best peak
    for _ in $(seq "$RUNS"); do
        rm -f "$WORK/out"
        sync
        read -r s k < <(measure "$out" openssl enc -d -aes-128-ecb -nopad -K "$KEY" -in "$WORK/$name.body")
        best[openssl]=$(min "${best[openssl]:-}" "$s")
        peak[openssl]=$(max "${peak[openssl]:-}" "$k")
        for mode in "$@"; do
            rm -f "$WORK/out"
            local args=(decrypt --password-stdin)
            [ "$mode" = raw ] && args+=(--raw)
            read -r s k < <(measure "$out" "$CLI" "${args[@]}" "$WORK/$name.vyk")
            best[$mode]=$(min "${best[$mode]:-}" "$s")
            peak[$mode]=$(max "${peak[$mode]:-}" "$k")
        done
    done
    rm -f "$WORK/out"
    printf '   openssl enc -d  %7.3f s  peak %4d MiB\n' "${best[openssl]}" $((peak[openssl] / 1024))
    for mode in "$@"; do
        printf '   %-14s  %7.3f s  peak %4d MiB  = %s x openssl\n' "$mode" "${best[$mode]}" \
            $((peak[$mode] / 1024)) "$(ratio "${best[$mode]}" "${best[openssl]}")"
    done
}

echo "Load average: $(cut -d' ' -f1-3 /proc/loadavg); best of $RUNS, paired; $(nproc) cores"
echo "Containers read from $ROOT ($FS)."
echo "1. $BIG_MIB MiB container, output into a file on $FS (goals: --raw <= 1.5 x, text <= 2 x, peak <= 64 MiB)"
compare big "$WORK/out" raw text
echo "2. $SMALL_MIB MiB container of German prose, output into /dev/null (goals: --raw <= 1.5 x, text <= 2.5 x," \
    "peak <= 64 MiB)"
compare small /dev/null raw text
echo "3. $BIG_MIB MiB text without a line end, output into a file on $FS (peak <= 64 MiB)"
compare oneline "$WORK/out" text
