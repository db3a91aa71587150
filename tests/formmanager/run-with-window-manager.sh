#!/bin/sh
# Runs a program on the current X display under the given window manager, which is ended afterwards.
# Usage: run-with-window-manager.sh <window manager> <program> [arguments...]
Manager=$1
shift
"$Manager" >/dev/null 2>&1 &
ManagerPid=$!
# Give the manager the moment it needs to take over the screen before the first window maps.
sleep 1
"$@"
Status=$?
kill "$ManagerPid" 2>/dev/null
wait "$ManagerPid" 2>/dev/null
exit $Status
