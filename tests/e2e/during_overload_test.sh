#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the user does while an overload is flashing its alarm windows, in the real program on a
# real X server: quitting, closing the main window, pressing again, closing the alarm windows.
# Needs PROGRAM, WINDOW_LOG, COLOUR_ROWS and DELETE_WINDOW.
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/window_watch.sh"

# ends_with_status_0 HOW: the program has ended at once, with status 0.
ends_with_status_0() {
    local status
    status=$(wait_for_exit)
    [ "$status" = 0 ] || fail "$1 during an overload gave $status"
    echo "figures: $1 with $(count show "GRUX!") of 30 alarm windows shown"
}

quit_by_key() {
    xdotool key ctrl+q
    ends_with_status_0 "Control+q"
}

close_main_window() {
    wmctrl -i -c "$main_window"
    ends_with_status_0 "closing the main window"
}

# A pop-up was shown while alarm windows were on screen: a press was handled during the flashing.
popup_among_alarms() {
    awk '$0 == $1 " show " $3 " " $4 " GRUX!" { alarms++ }
        $0 == $1 " hide " $3 " GRUX!" { alarms-- }
        $0 == $1 " show " $3 " " $4 " Your Password" && alarms > 0 { found = 1 }
        END { exit !found }' "$window_log"
}

# The button has the keyboard focus since it was clicked: Space presses it, whatever window the
# pointer is over. The press runs inside the overload's flushes and both run to their ends.
press_again() {
    xdotool key space
    presses=$((presses + 1))
    eventually 60 settled || fail "the press during the overload did not come to an end: $(tally)"
    popup_among_alarms
}

# Alarm windows that left the screen before their 250 ms: the user closed them.
closed_early() {
    awk '$0 == $1 " show " $3 " " $4 " GRUX!" { shown[$3] = $1 }
        $0 == $1 " hide " $3 " GRUX!" && $1 - shown[$3] < 249 { n++ } END { print n + 0 }' \
        "$window_log"
}

# Closes every alarm window as soon as it shows, until all are gone; true if one went before its
# timer.
close_alarms() {
    local closed=" " id fresh deadline=$((SECONDS + 60))
    until settled; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the overload did not come to an end: $(tally)"
        fresh=()
        for id in $(ids_of "GRUX!"); do
            [[ $closed == *" $id "* ]] || fresh+=("$id")
        done
        [ ${#fresh[@]} -eq 0 ] || "$DELETE_WINDOW" "${fresh[@]}"
        closed+="${fresh[*]} "
    done
    echo "figures: $(closed_early) of $(made "GRUX!") alarm windows closed before their timers"
    [ "$(closed_early)" -gt 0 ]
}

start_x_session

# A name, then what the user does. Those that end the program are checked as they go; the others
# return whether their moment came while the overload was flashing, else they are tried again on
# a later overload. Either way the program must then go on and answer Control+q.
cases=(
    "Control+q|quit_by_key"
    "closing the main window through the window manager|close_main_window"
    "pressing Generate Password again|press_again"
    "closing each alarm window as it shows|close_alarms"
)
for case in "${cases[@]}"; do
    name=${case%%|*}
    action=${case#*|}
    start_window_log
    start_app "$PROGRAM"
    focus_main_window
    for attempt in $(seq 5); do
        press_until_flashing
        "$action" && break
        [ "$attempt" -lt 5 ] || fail "$name: never while the overload flashed"
    done
    if ! kill -0 "$app_pid" 2>/dev/null; then
        echo "ok: $name"
        continue
    fi
    [ "$(count show "GRUX!")" -eq $((30 * $(overloads))) ] ||
        fail "$name: $(count show "GRUX!") alarm windows for $(overloads) overloads"
    [ "$(grep -c . "$app_out")" -eq "$(overloads)" ] || fail "$name: stdout $(cat "$app_out")"
    status=$(quit_with_control_q)
    [ "$status" = 0 ] || fail "$name: Control+q afterwards gave $status"
    echo "ok: $name (attempt $attempt, $presses presses)"
done
