#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program on a real X server without a usable standard output: an overload writes its
# line to nowhere, and the program goes on as if nothing were amiss.
# Needs PROGRAM, WINDOW_LOG and COLOUR_ROWS.
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/window_watch.sh"

start_x_session

# A name, then how standard output is handed over. A pipe whose reader has gone answers a write
# with SIGPIPE; a closed descriptor 1 would go to the next file the program opens.
cases=(
    'closed|exec "$0" >&-'
    'a pipe nobody reads any more|exec "$0" > >(:)'
)
for case in "${cases[@]}"; do
    name=${case%%|*}
    start_window_log
    start_app bash -c "${case#*|}" "$PROGRAM"
    press_until_overload
    kill -0 "$app_pid" 2>/dev/null || fail "stdout $name: the overload ended the program"
    status=$(quit_with_control_q)
    [ "$status" = 0 ] || fail "stdout $name: Control+q gave $status; stderr: $(cat "$app_err")"
    echo "ok: stdout $name ($presses presses)"
done
