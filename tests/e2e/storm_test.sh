#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An auto-clicker on "Generate Password": a click every 10 ms, far faster than the window manager
# shows windows, so that presses keep arriving inside the flushes of the actions already running.
# The program lives through it with a small stack and a bounded number of windows on screen,
# drains once the clicks stop, answers the next press, writes one GRUX! line per overload seen,
# and ends with status 0 on Control+q in the middle of a storm.
# Prints the first storm's figures as NAME=VALUE pairs on a line after "figures:".
# Needs PROGRAM, WINDOW_LOG and COLOUR_ROWS.
#   STORM_SECONDS  length of the first storm (15 by default)
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/window_watch.sh"

storm_seconds=${STORM_SECONDS:-15}
click_delay_ms=10
# Bounds far above what the program needs and far below what unbounded nesting reaches: at this
# rate it took about 5 s for the stack to pass 1 MiB and the password pop-ups held open by nested
# actions to number in the hundreds.
stack_bound_kib=1024
open_password_bound=40
alarm_bound=240

# on_screen TITLE: windows titled TITLE that are mapped now, by the log.
on_screen() {
    awk -v title="$1" '
        $0 == $1 " show " $3 " " $4 " " title { shown[$3] = 1 }
        $0 == $1 " hide " $3 " " title || $0 == $1 " gone " $3 " " title { delete shown[$3] }
        END { print length(shown) }' "$window_log"
}

# status_field NAME: a field of the program's /proc status, in kiB.
status_field() {
    awk -v name="$1:" '$1 == name { print $2 }' "/proc/$app_pid/status"
}

grux_lines() {
    grep -c . "$app_out" || true
}

peak_stack=0 peak_alarms=0 peak_open_passwords=0

# Fails the test unless the program is alive and within its bounds; keeps the peaks.
sample() {
    alive
    local stack alarms open_passwords
    stack=$(status_field VmStk)
    alarms=$(on_screen "GRUX!")
    # Every overload leaves its pop-up open and empty; the rest are pop-ups showing passwords.
    open_passwords=$(($(on_screen "Your Password") - $(grux_lines)))
    [ "$stack" -gt "$peak_stack" ] && peak_stack=$stack
    [ "$alarms" -gt "$peak_alarms" ] && peak_alarms=$alarms
    [ "$open_passwords" -gt "$peak_open_passwords" ] && peak_open_passwords=$open_passwords
    [ "$stack" -le "$stack_bound_kib" ] || fail "the stack grew to $stack kiB: $(tally)"
    [ "$alarms" -le "$alarm_bound" ] || fail "$alarms alarm windows on screen: $(tally)"
    [ "$open_passwords" -le "$open_password_bound" ] ||
        fail "$open_passwords password pop-ups on screen: $(tally)"
}

# storm SECONDS: clicks at the button for SECONDS in the background; sets clicker.
storm() {
    # Kept above the pop-ups, so that every click reaches the button.
    wmctrl -i -r "$main_window" -b add,above
    xdotool mousemove --window "$main_window" 250 90
    xdotool click --repeat $(($1 * 1000 / click_delay_ms)) --delay "$click_delay_ms" 1 &
    clicker=$!
    e2e_pids+=("$clicker")
}

# Every action has run to its end: no alarm window left, 30 shown for every pop-up an overload
# left open, and the log has stood still for a second, so no press is left to come.
drained() {
    local lines
    lines=$(wc -l <"$window_log")
    settled_after_storm || return 1
    sleep 1
    [ "$(wc -l <"$window_log")" -eq "$lines" ] && settled_after_storm
}

settled_after_storm() {
    alive
    local alarms
    alarms=$(made "GRUX!")
    [ "$(count gone "GRUX!")" -eq "$alarms" ] && [ "$alarms" -eq $((30 * $(overloads))) ]
}

start_x_session
start_window_log
start_app "$PROGRAM"

# A storm, sampled twice a second while it lasts.
storm "$storm_seconds"
while kill -0 "$clicker" 2>/dev/null; do
    sample
    sleep 0.5
done
last_click=$(date +%s%N)
eventually 120 drained || fail "the program did not drain after the storm: $(tally)"
drain_ms=$((($(date +%s%N) - last_click) / 1000000 - 1000)) # less the second of stillness
[ "$(grux_lines)" -eq "$(overloads)" ] ||
    fail "$(grux_lines) GRUX! lines for $(overloads) overloads seen: $(tally)"
[ "$(made "Your Password")" -gt 100 ] || fail "too few presses reached the program: $(tally)"
echo "figures: storm_seconds=$storm_seconds actions=$(made "Your Password")" \
    "overloads=$(overloads) peak_stack_kib=$peak_stack peak_resident_kib=$(status_field VmHWM)" \
    "peak_alarms_on_screen=$peak_alarms peak_passwords_on_screen=$peak_open_passwords" \
    "drain_ms=$drain_ms"

# The next press is answered as before.
before=$(made "Your Password")
answered() {
    [ "$(made "Your Password")" -gt "$before" ]
}
focus_main_window
press_button
eventually 20 answered ||
    fail "the press after the storm was not answered: $(tally)"

# Control+q in the middle of another storm.
storm 20
sleep 3
sample
overloads_before=$(grux_lines)
[ "$(quit_with_control_q 30)" = 0 ] || fail "Control+q during a storm did not end the program"
kill "$clicker" 2>/dev/null || true
[ "$(grux_lines)" -ge "$overloads_before" ] &&
    cmp -s <(yes GRUX! | head -n "$(grux_lines)") "$app_out" ||
    fail "standard output is not only GRUX! lines: $(head -c 300 "$app_out")"
[ ! -s "$app_err" ] || fail "the program wrote to standard error: $(head -c 300 "$app_err")"
echo "PASS"
