#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND on a private X server of its own, with openbox as window manager unless --bare, and
# with a private runtime directory; ends both with it and exits with its status.
#   x_session.sh [--bare] COMMAND [ARGUMENT...]
set -euo pipefail

bare=
if [ "${1:-}" = --bare ]; then
    bare=1
    shift
fi
session=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$session"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A black root (-br), so that nothing reads as drawn before it is.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -br \
    3>"$session/display" >"$session/xvfb.log" 2>&1 &
pids+=($!)
# The file appears once the background shell has opened it, the number once Xvfb listens.
for _ in $(seq 300); do
    [ -s "$session/display" ] && break
    sleep 0.1
done
[ -s "$session/display" ] || { echo "Xvfb did not start: $(cat "$session/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(cat "$session/display")"
mkdir -m 700 "$session/runtime"
export XDG_RUNTIME_DIR=$session/runtime
# Qt must use this display, whatever the platform of the calling shell.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

if [ -z "$bare" ]; then
    openbox --sm-disable >"$session/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        { echo "openbox did not start: $(cat "$session/openbox.log")" >&2; exit 1; }
fi

status=0
"$@" || status=$?
exit "$status"
