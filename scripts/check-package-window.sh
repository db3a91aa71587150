#!/usr/bin/env bash
# Run by scripts/check-package.sh on a private X display: the installed kelbraxo shows its window
# with the language library from the package's folder, a .vyk file opened through the desktop
# (xdg-open) reaches that window, and the program ends cleanly when asked to. Argument: a container.
set -euo pipefail
container=$1

fail() { echo "check-package: $*" >&2; exit 1; }

# Waits up to 20 s for a visible window whose title matches $1 and prints its id.
window_named() {
    local id
    for _ in $(seq 100); do
        if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ]; then
            echo "$id"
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

# As a double click does: the desktop entry starts a second kelbraxo, which hands the file to the
# running window; that window then asks for the container's password.
xdg-open "$container"
window_named '^Eingabe' > /dev/null || fail "opening a .vyk file did not reach the running window"

kill -TERM $pid
status=0
wait $pid || status=$?
trap - EXIT
[ $status -eq 0 ] || fail "kelbraxo ended with status $status when asked to close"
