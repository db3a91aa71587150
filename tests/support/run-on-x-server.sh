#!/bin/sh
# Runs a program on an X server of its own, optionally under a window manager, and always stops both.
# Usage: run-on-x-server.sh [--window-manager] <program> [arguments...]
#
# Xvfb picks a free display itself (-displayfd) and reports it only once it accepts connections, so
# tests started side by side never race for one display number, as "xvfb-run -a" does. A test that
# needs an X server and cannot get one fails here with a message; it never passes without a server.
set -u

WithManager=0
if [ "${1:-}" = "--window-manager" ]; then
    WithManager=1
    shift
fi

Fail()
{
    echo "run-on-x-server: $*" >&2
    exit 1
}

command -v Xvfb >/dev/null 2>&1 || Fail "no X server: Xvfb is not installed (Debian package xvfb)"
if [ "$WithManager" -eq 1 ]; then
    command -v openbox >/dev/null 2>&1 || Fail "no window manager: openbox is not installed"
    command -v xprop >/dev/null 2>&1 || Fail "xprop is not installed (Debian package x11-utils)"
fi

Work=$(mktemp -d "${TMPDIR:-/tmp}/kelbraxo-x.XXXXXX") || Fail "cannot make a temporary folder"
XvfbPid=
ManagerPid=
WatchPid=

StopAll()
{
    for Pid in $ManagerPid $XvfbPid $WatchPid; do
        kill "$Pid" 2>/dev/null
    done
    for Pid in $ManagerPid $XvfbPid $WatchPid; do
        wait "$Pid" 2>/dev/null
    done
    rm -rf "$Work"
}
trap StopAll EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$Work/display" >"$Work/xvfb.log" 2>&1 &
XvfbPid=$!

# Should this script be killed outright (a test time-out), the watcher still ends the server.
Parent=$$
(
    trap '' HUP INT
    while kill -0 "$Parent" 2>/dev/null; do sleep 1; done
    kill $XvfbPid 2>/dev/null
    pkill -P "$Parent" openbox 2>/dev/null
) >/dev/null 2>&1 &
WatchPid=$!

Waited=0
until [ -s "$Work/display" ]; do
    if ! kill -0 "$XvfbPid" 2>/dev/null; then
        cat "$Work/xvfb.log" >&2
        Fail "the X server (Xvfb) did not start"
    fi
    [ "$Waited" -ge 200 ] && Fail "the X server (Xvfb) gave no display within 10 s"
    sleep 0.05
    Waited=$((Waited + 1))
done
DISPLAY=":$(head -n 1 "$Work/display")"
export DISPLAY

if [ "$WithManager" -eq 1 ]; then
    # The server must answer before the manager connects; on a loaded machine it may take a moment.
    Waited=0
    until xprop -root >/dev/null 2>&1; do
        [ "$Waited" -ge 200 ] && Fail "the X server on $DISPLAY did not answer within 10 s"
        sleep 0.05
        Waited=$((Waited + 1))
    done
    # A window mapped before the manager owns the screen would never get a frame. A manager that could
    # not connect is started again, a few times at most.
    for Attempt in 1 2 3; do
        openbox >"$Work/manager.log" 2>&1 &
        ManagerPid=$!
        Waited=0
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
            kill -0 "$ManagerPid" 2>/dev/null || break
            [ "$Waited" -ge 200 ] && Fail "the window manager did not take the screen within 10 s"
            sleep 0.05
            Waited=$((Waited + 1))
        done
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        wait "$ManagerPid" 2>/dev/null
        ManagerPid=
        [ "$Attempt" -eq 3 ] && { cat "$Work/manager.log" >&2; Fail "the window manager did not start"; }
        sleep 0.2
    done
fi

"$@"
exit $?
