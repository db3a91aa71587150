#!/usr/bin/env bash
# Remakes the AppStream screenshot from the real window: a note is encrypted with kelbraxo-cli,
# opened in kelbraxo on a private Xvfb display, its password typed in, and the window captured.
# Usage: packaging/make-screenshot.sh [folder of kelbraxo and kelbraxo-cli] (default: /usr/bin)
# Needs xvfb, xdotool, x11-apps (xwd) and netpbm.
set -euo pipefail
bin=${1:-/usr/bin}
out=$(cd "$(dirname "$0")" && pwd)/screenshot-decrypted.png
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$work"' EXIT

password='Herbst im Garten'
cat > "$work/Gartenplan.txt" <<'NOTE'
Gartenplan 2027

März
  - Tomaten und Paprika auf der Fensterbank vorziehen
  - Beerensträucher schneiden, Kompost umsetzen

April
  - Kartoffeln legen (Sorte: Linda, zwei Reihen)
  - Erbsen und Radieschen direkt säen

Mai
  - nach den Eisheiligen: Tomaten auspflanzen
  - Bohnen säen, Kräuterbeet auffüllen

Zugang Gartenhaus: Schlüssel beim Nachbarn, Code für das Schloss 4711
NOTE
iconv -f UTF-8 -t WINDOWS-1252 "$work/Gartenplan.txt" > "$work/plan.txt"
mv "$work/plan.txt" "$work/Gartenplan.txt"
printf '%s\n' "$password" | "$bin/kelbraxo-cli" encrypt --delete --password-stdin "$work/Gartenplan.txt"

mkdir -m 0700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5> "$work/display" &
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY

"$bin/kelbraxo" "$work/Gartenplan.vyk" &
find_window() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) && { echo "${id%%$'\n'*}"; return; }
        sleep 0.2
    done
    echo "no window named $1" >&2
    return 1
}
prompt=$(find_window '^Eingabe')
xdotool windowfocus --sync "$prompt"
xdotool type --delay 20 "$password"
xdotool key Return
sleep 2
main=$(find_window '^Kelbraxo')
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 > "$out"
echo "$out"
