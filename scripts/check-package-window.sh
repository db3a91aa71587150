#!/usr/bin/env bash
# Run by scripts/check-package.sh on a private X display: the installed kelbraxo shows its window
# with the language library from the package's folder; a .vyk file opened through the desktop
# (xdg-open, as a double click does) reaches that window, which asks for the password and shows
# the text; and the program ends cleanly when asked to.
# Usage: KELBRAXO_CHECK_PASSWORD=... check-package-window.sh CONTAINER
set -euo pipefail
container=$1
password=${KELBRAXO_CHECK_PASSWORD:?}

fail() { echo "check-package: $*" >&2; exit 1; }

# Waits up to 20 s for a visible window whose title matches $1 and prints its id.
window_named() {
    local id
    for _ in $(seq 100); do
        if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null); then
            echo "${id%%$'\n'*}"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

kelbraxo &
pid=$!
trap 'kill -KILL $pid 2>/dev/null || true' EXIT
window_named '^Kelbraxo' > /dev/null || fail "kelbraxo showed no window"
grep -q ' /usr/lib/kelbraxo/lgeng\.so$' "/proc/$pid/maps" || fail "kelbraxo did not load /usr/lib/kelbraxo/lgeng.so"

# The desktop entry starts a second kelbraxo, which hands the file to the running window and waits
# until that window has dealt with it: here, until the password is answered.
timeout 60 xdg-open "$container" &
opener=$!
prompt=$(window_named '^Eingabe') || fail "opening a .vyk file did not reach the running window"
xdotool windowfocus --sync "$prompt"
xdotool type --delay 10 "$password"
xdotool key Return
wait $opener || fail "xdg-open of the container failed"
sleep 1
# A failed decryption would show a message box beside the window.
windows=$(xdotool search --onlyvisible --name '.' | wc -l)
[ "$windows" -eq 1 ] || fail "expected only the main window after decrypting, found $windows windows"

kill -TERM $pid
status=0
wait $pid || status=$?
trap - EXIT
[ $status -eq 0 ] || fail "kelbraxo ended with status $status when asked to close"
