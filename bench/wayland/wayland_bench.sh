#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up and overload figures on Wayland, as raw figures (see bench/table/table.h): the program
# inside a private headless sway, timed by sway's window events. A window counts as mapped when
# sway maps it, which it does on the window's first committed frame. Run through
# tests/wayland/as_tester.sh with PROGRAM, QT_FLOOR (the Qt floor client), SWAY_SESSION
# (tests/wayland/sway_session.sh), RUNS and OVERLOADS.
source "$SWAY_SESSION"

# samples FIGURE: the milliseconds on standard input, one a line, as the samples of FIGURE.
samples() {
    printf 'sample\t%s\tms\t1\t' "$1"
    paste -s -d '\t'
}

# event_time N CHANGE TITLE: when the log saw the program's Nth window of TITLE get CHANGE.
event_time() {
    awk -F'\t' -v pid="$program_pid" -v n="$1" -v change="$2" -v title="$3" '
        $2 == change && $4 == pid && $5 == title && !seen[$3]++ && ++count == n {
            print $1
            exit
        }' "$window_log"
}

# since START TIME: milliseconds from START to TIME, both in seconds.
since() {
    awk -v start="$1" -v time="$2" 'BEGIN { printf "%.3f\n", (time - start) * 1000 }'
}

start_sway

# launch NAME BINARY: starts BINARY as the program, closes it once shown; appends the milliseconds
# from launch to its main window mapped to $session_tmp/NAME.
launch() {
    local start
    start=$EPOCHREALTIME
    PROGRAM=$2 start_app
    since "$start" "$(event_time 1 title "Password Generator")" >>"$session_tmp/$1"
    close_main_window
    [ "$(wait_for_exit)" = 0 ] && return 0
    # Qt 6.4's Wayland plugin can hang in its teardown in a client that returns from main, as the
    # Qt floor does (the program ends through _Exit): its start is measured, so end it.
    [ "$2" = "$QT_FLOOR" ] || fail "$2 did not end with status 0 when closed"
    kill -KILL "$app_pid"
    eventually 10 test -s "$session_tmp/app_status"
}
# The first start of each reads its files from disk, every later one from the page cache; in turns
# then, so that a busy spell of the machine weighs on both alike.
launch warm-up "$PROGRAM"
launch warm-up "$QT_FLOOR"
for _ in $(seq "$RUNS"); do
    launch program "$PROGRAM"
    launch floor "$QT_FLOOR"
done
samples "Program start-up on Wayland (sway): launch to main window mapped" <"$session_tmp/program"
samples "Qt floor client start-up on Wayland (sway): launch to main window mapped" \
    <"$session_tmp/floor"

# Space typed on the focused button until OVERLOADS overloads; the press is stamped as wtype is
# started, so the figures hold its start and its connection to sway, a few milliseconds.
start_app
overloads=0
while [ "$overloads" -lt "$OVERLOADS" ]; do
    shown=$(count shown "Your Password")
    focus_main_window
    start=$EPOCHREALTIME
    type_keys -k space
    eventually 10 more_than "$shown" shown "Your Password" || fail "Space made no pop-up"
    eventually 20 settled || fail "an overload did not settle"
    if [ "$(grep -c . "$app_out")" -gt "$overloads" ]; then
        overloads=$((overloads + 1))
        since "$start" "$(event_time $((30 * overloads)) title GRUX!)" >>"$session_tmp/mapped"
        since "$start" "$(event_time $((30 * overloads)) close GRUX!)" >>"$session_tmp/gone"
    else
        since "$start" "$(event_time $((shown + 1)) title "Your Password")" >>"$session_tmp/pop-up"
    fi
done
samples "Press (Space by wtype) to \"Your Password\" pop-up mapped, on Wayland (sway)" \
    <"$session_tmp/pop-up"
samples "Overload on Wayland (sway): press (Space by wtype) to 30th alarm window mapped" \
    <"$session_tmp/mapped"
samples "Overload on Wayland (sway): press (Space by wtype) to last alarm window gone" \
    <"$session_tmp/gone"
quit_with_control_q >/dev/null
