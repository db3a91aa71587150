#!/bin/sh
# Runs a program on a headless Wayland compositor of its own (sway), and always stops it.
# Usage: run-on-wayland.sh <program> [arguments...]
#
# sway refuses to run as root: under root (as in CI) the compositor runs as the unprivileged user
# "nobody" in a folder of its own, and the program, still root, reaches it by the socket's full path.
# The program gets WAYLAND_DISPLAY, SWAYSOCK (for swaymsg) and QT_QPA_PLATFORM=wayland, and no X
# display, so that nothing falls back to X11. Windows float, so that they keep the size they ask for,
# and draw their own frames, as on a desktop that asks programs to decorate themselves. A test that
# needs the compositor and cannot get one fails here with a message; it never passes without one.
set -u

Fail()
{
    echo "run-on-wayland: $*" >&2
    exit 1
}

command -v sway >/dev/null 2>&1 || Fail "no Wayland compositor: sway is not installed (Debian package sway)"
command -v swaymsg >/dev/null 2>&1 || Fail "swaymsg is not installed (Debian package sway)"

# Under root the compositor's user must reach the folder, whatever TMPDIR is.
Base=${TMPDIR:-/tmp}
[ "$(id -u)" -eq 0 ] && Base=/tmp
Work=$(mktemp -d "$Base/kelbraxo-wayland.XXXXXX") || Fail "cannot make a temporary folder"
chmod 755 "$Work"
Runtime="$Work/run"
mkdir "$Runtime" || Fail "cannot make the compositor's runtime folder"
AsUser=
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null 2>&1 || Fail "setpriv is not installed (Debian package util-linux)"
    chown nobody:nogroup "$Runtime" || Fail "cannot give the compositor's folder to nobody"
    AsUser="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
fi
chmod 700 "$Runtime"
cat >"$Work/config" <<'CONFIG'
output HEADLESS-1 resolution 1280x1024 position 0 0
for_window [app_id=".*"] floating enable, border csd
CONFIG
chmod 644 "$Work/config"

SwayPid=
WatchPid=
StopAll()
{
    for Pid in $SwayPid $WatchPid; do
        kill "$Pid" 2>/dev/null
    done
    for Pid in $SwayPid $WatchPid; do
        wait "$Pid" 2>/dev/null
    done
    rm -rf "$Work"
}
trap StopAll EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# No GPU and no input devices here: software rendering and the virtual keyboard of wtype.
env -i PATH=/usr/bin:/bin HOME="$Work" XDG_RUNTIME_DIR="$Runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
    $AsUser sway --config "$Work/config" >"$Work/sway.log" 2>&1 &
SwayPid=$!

# Should this script be killed outright (a test time-out), the watcher still ends the compositor.
Parent=$$
(
    trap '' HUP INT
    while kill -0 "$Parent" 2>/dev/null; do sleep 1; done
    kill $SwayPid 2>/dev/null
) >/dev/null 2>&1 &
WatchPid=$!

Socket=
IpcSocket=
Waited=0
while [ -z "$Socket" ] || [ -z "$IpcSocket" ]; do
    if ! kill -0 "$SwayPid" 2>/dev/null; then
        cat "$Work/sway.log" >&2
        Fail "the compositor (sway) did not start"
    fi
    [ "$Waited" -ge 300 ] && { cat "$Work/sway.log" >&2; Fail "the compositor (sway) gave no socket within 15 s"; }
    sleep 0.05
    Waited=$((Waited + 1))
    for Candidate in "$Runtime"/wayland-*; do
        case "$Candidate" in *.lock) continue ;; esac
        [ -S "$Candidate" ] && Socket=$Candidate
    done
    for Candidate in "$Runtime"/sway-ipc.*.sock; do
        [ -S "$Candidate" ] && IpcSocket=$Candidate
    done
done
export WAYLAND_DISPLAY="$Socket" SWAYSOCK="$IpcSocket" QT_QPA_PLATFORM=wayland
unset DISPLAY

# The compositor answers its own requests once its output is there.
Waited=0
until swaymsg -t get_outputs 2>/dev/null | grep -q HEADLESS; do
    [ "$Waited" -ge 300 ] && { cat "$Work/sway.log" >&2; Fail "the compositor gave no output within 15 s"; }
    sleep 0.05
    Waited=$((Waited + 1))
done

"$@"
exit $?
