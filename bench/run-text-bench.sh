#!/usr/bin/env bash
# Large texts side by side, each pair measured in alternation within one run (the machine is shared,
# so ratios matter more than seconds):
#   1. kelbraxo-cli decrypt of a 100 MiB text container into a pipe, against openssl enc -d of the same
#      body into a pipe (wall time, best of RUNS each);
#   2. DecryptContainerToLines against the engine's stream transform alone on the same body
#      (bench_engine, repetitions interleaved);
#   3. peak memory above the start for kelbraxo-cli decrypt (that text, and 64 MiB of nothing but line
#      ends), and for DecryptContainerToLines (bench_engine);
#   4. the window: Ok in the prompt to Memo2 filled, against DecryptContainerToLines (bench_window,
#      when built);
#   5. encryption of a 256 MiB file: user CPU time of kelbraxo-cli encrypt against openssl enc.
#   BUILD_DIR   build folder (default: build)
#   RUNS        timed runs per command (default: 5)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
CLI="${KELBRAXO_CLI:-$BUILD_DIR/src/cli/kelbraxo-cli}"
ENGINE="$BUILD_DIR/bench/bench_engine"
WINDOW="$BUILD_DIR/bench/bench_window"
[ -x "$CLI" ] || { echo "build $CLI first (target kelbraxo-cli)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelbraxo-text-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
MiB=$((1024 * 1024))

# German words in UTF-8, lines of 20 to 100 bytes.
python3 - "$((100 * MiB))" "$WORK/text.txt" <<'PY'
import random, sys
random.seed(11)
words = ("und der die das nicht ist Straße Größe über für Mädchen schön Bäume Grüße können müssen Wetter "
         "heute morgen Abend Fenster Tür öffnen Schlüssel Häuser Brücke Flüsse Käse Brot Milch wir ihr sie "
         "haben gehen kommen laufen sprechen Frühling Sommer Herbst Winter Übung Ärger Öl zwölf fünf acht "
         "neun zehn Bahnhof Zug fahren Würde Glück Zukunft Vergangenheit").split()
size, done, lines = int(sys.argv[1]), 0, []
with open(sys.argv[2], "wb") as out:
    while done < size:
        target, line = random.randint(20, 100), []
        while len(" ".join(line).encode()) < target:
            line.append(random.choice(words))
        data = (" ".join(line).encode()[:target].decode("utf-8", "ignore") + "\n").encode()
        lines.append(data)
        done += len(data)
    data = b"".join(lines)[:size]
    out.write(data[: data.rindex(b"\n") + 1])
PY
head -c $((64 * MiB)) /dev/zero | tr '\0' '\n' >"$WORK/line-ends.txt"
head -c $((256 * MiB)) /dev/urandom >"$WORK/random.bin"
printf 'pw\n' >"$WORK/pw"
"$CLI" encrypt --password-stdin "$WORK/text.txt" "$WORK/line-ends.txt" <"$WORK/pw"
tail -c +16 "$WORK/text.vyk" >"$WORK/text.body"
KEY=70770000000000000000000000000000 # "pw", zero-filled to 16 bytes

seconds() { # wall seconds of "$@"
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
user_seconds() { # user CPU seconds of the program "$@", standard input from the password file
    /usr/bin/time -f '%U' -o "$WORK/time" "$@" <"$WORK/pw" >/dev/null
    cat "$WORK/time"
}
peak_kib() { # peak resident KiB of kelbraxo-cli decrypting the container $1
    /usr/bin/time -f '%M' -o "$WORK/time" "$CLI" decrypt --password-stdin "$1" <"$WORK/pw" >/dev/null
    cat "$WORK/time"
}

openssl_decrypt() { openssl enc -d -aes-128-ecb -nopad -K "$KEY" -in "$WORK/text.body" | cat >/dev/null; }
cli_decrypt() { "$CLI" decrypt --password-stdin "$WORK/text.vyk" <"$WORK/pw" | cat >/dev/null; }

sync
best_openssl="" best_cli=""
for _ in $(seq "$RUNS"); do
    best_openssl=$(min "$best_openssl" "$(seconds openssl_decrypt)")
    best_cli=$(min "$best_cli" "$(seconds cli_decrypt)")
done
"$CLI" decrypt --password-stdin "$WORK/text.vyk" <"$WORK/pw" | cmp -s - "$WORK/text.txt" || echo "  !! decrypted text differs from the original"
echo "Load average: $(cut -d' ' -f1-3 /proc/loadavg); best of $RUNS, paired"
echo "1. decrypt 100 MiB text into a pipe: openssl $(printf '%.3f' "$best_openssl") s," \
    "kelbraxo-cli $(printf '%.3f' "$best_cli") s = $(ratio "$best_cli" "$best_openssl") x (goal <= 3)"

# The program's own footprint, measured on an empty text, is subtracted.
printf 'x' >"$WORK/tiny.txt"
"$CLI" encrypt --password-stdin "$WORK/tiny.txt" <"$WORK/pw"
base=$(peak_kib "$WORK/tiny.vyk")
text_peak=$(peak_kib "$WORK/text.vyk")
ends_peak=$(peak_kib "$WORK/line-ends.vyk")
text_kib=$(($(stat -c %s "$WORK/text.txt") / 1024))
echo "3. kelbraxo-cli decrypt peak above start: text $(((text_peak - base) / 1024)) MiB =" \
    "$(ratio "$((text_peak - base))" "$text_kib") x plain (goal <= 3);" \
    "line ends $(((ends_peak - base) / 1024)) MiB = $(ratio "$((ends_peak - base))" $((64 * 1024))) x plain (goal <= 6)"

best_openssl="" best_cli=""
for _ in $(seq "$RUNS"); do
    rm -f "$WORK/random.openssl" "$WORK/random.vyk"
    best_openssl=$(min "$best_openssl" \
        "$(user_seconds openssl enc -aes-128-ecb -nopad -K "$KEY" -in "$WORK/random.bin" -out "$WORK/random.openssl")")
    best_cli=$(min "$best_cli" "$(user_seconds "$CLI" encrypt --password-stdin "$WORK/random.bin")")
done
echo "5. encrypt 256 MiB, user CPU: openssl $best_openssl s, kelbraxo-cli $best_cli s" \
    "= $(ratio "$best_cli" "$(echo "if ($best_openssl < 0.01) 0.01 else $best_openssl" | bc -l)") x (goal <= 1.5)"

if [ -x "$ENGINE" ]; then
    echo
    echo "2. and 3. engine (bench_engine, repetitions interleaved):"
    KELBRAXO_BENCH_DIR="$WORK" "$ENGINE" --benchmark_filter='DecryptBodyAlone|DecryptToLines' \
        --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null >"$WORK/engine.csv"
    grep -E '_(min|median)"|^"Decrypt' "$WORK/engine.csv" | cut -d, -f1,3,12- | sed 's/^/  /' || true
    alone=$(awk -F, '/DecryptBodyAlone/ && !/_(mean|median|stddev|cv)"/ { if (b == "" || $3 < b) b = $3 } END { print b }' "$WORK/engine.csv")
    lines=$(awk -F, '/DecryptToLines\/text/ && !/_(mean|median|stddev|cv)"/ { if (b == "" || $3 < b) b = $3 } END { print b }' "$WORK/engine.csv")
    echo "  best: stream transform alone $alone ms, DecryptContainerToLines $lines ms = $(ratio "$lines" "$alone") x (goal <= 3)"
fi
if [ -x "$WINDOW" ]; then
    echo
    echo "4. window (bench_window, medians; from Ok to the first lines, the task runner's fixed 50 ms included):"
    "$WINDOW" --benchmark_filter='EngineDecrypt|WindowDecryptIntoMemo/(104857600|67108864)/' \
        --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 --benchmark_format=json \
        2>/dev/null >"$WORK/window.json"
    python3 - "$WORK/window.json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
def ms(name):
    return next(b["real_time"] for n, b in runs.items() if n.startswith(name))
for kind, label in ((0, "German"), (2, "ASCII")):
    window = ms(f"BM_WindowDecryptIntoMemo/104857600/{kind}/")
    bare = ms(f"BM_EngineDecryptContainerToLines/104857600/{kind}/0/")
    called = ms(f"BM_EngineDecryptContainerToLines/104857600/{kind}/1/")
    print(f"  {label} text: window {window:.0f} ms; DecryptContainerToLines {bare:.0f} ms = {window / bare:.2f} x,"
          f" with a callback after every block {called:.0f} ms = {window / called:.2f} x (goal <= 1.5)")
ends = next(b for n, b in runs.items() if n.startswith("BM_WindowDecryptIntoMemo/67108864/1/"))
print(f"  64 MiB of line ends: window {ends['real_time']:.0f} ms, peak {ends['peak_x_plain']:.2f} x plain (goal <= 6)")
PY
    echo "  (a 1 GiB container: $WINDOW --benchmark_filter=WindowDecryptIntoMemo/1073741824)"
fi
