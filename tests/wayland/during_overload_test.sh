#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Presses faster than windows appear, each run to its end inside the one before; and ending the
# program while an overload flashes its alarm windows: Control+q in the main window and the
# compositor's close of it both end it with status 0, taking every pop-up along. Needs PROGRAM.
source "$(dirname "$0")/sway_session.sh"

# sway would give each new pop-up the focus; here the main window keeps it, as a user's
# configuration may say, so that keys typed during an overload reach it.
start_sway 'no_focus [title="^(GRUX!|Your Password)$"]'

# overload_under_way: Space until an overload has begun; returns while its alarm windows flash.
overload_under_way() {
    local presses=0 shown
    focus_main_window
    # With one press in six an overload, 200 presses bring none with a chance below 1e-15.
    while [ "$presses" -lt 200 ]; do
        shown=$(count shown "Your Password")
        type_keys -k space
        presses=$((presses + 1))
        eventually 10 more_than "$shown" shown "Your Password" || fail "Space made no pop-up"
        # A password's pop-up closes itself; an overload's stays, and GRUX! is written.
        eventually 10 overload_or_password "$shown" || fail "a pop-up neither closed nor overloaded"
        if [ -s "$app_out" ]; then
            eventually 10 more_than 0 shown GRUX! || fail "GRUX! written, no alarm window shown"
            return 0
        fi
    done
    fail "200 presses and no overload"
}

overload_or_password() {
    [ -s "$app_out" ] || more_than "$1" closed "Your Password"
}

# Eight presses in one burst of keys, faster than windows appear, so that later ones may arrive
# while earlier ones still run; eight is as many actions as may run nested, so none is ignored.
# Each opens its pop-up; every overload among them flashes all its alarm windows and writes its
# line.
start_app
focus_main_window
type_keys -k space -k space -k space -k space -k space -k space -k space -k space
eventually 20 more_than 7 shown "Your Password" || fail "not eight pop-ups for eight presses"
eventually 30 settled || fail "the burst did not settle: $(count shown GRUX!) alarm windows" \
    "shown, $(count closed GRUX!) closed, $(grep -c . "$app_out") GRUX! lines"
[ "$(count shown "Your Password")" -eq 8 ] || fail "$(count shown "Your Password") pop-ups"
status=$(quit_with_control_q)
[ "$status" = 0 ] || fail "Control+q after the burst gave $status"
echo "ok: eight presses in a burst, $(grep -c . "$app_out") overloads among them"

# Control+q typed in the same burst as eight presses: when one of them overloads, the chord
# reaches the program while that overload runs, whatever the machine's load, and may end it before
# its GRUX! line, which leaves the retitled main window as the sign that it began. With no overload
# seen it is tried again: about one try in two shows one, thirty in vain have a chance near 1e-9.
overload_began() {
    [ -s "$app_out" ] || [ -n "$(windows_titled "GRUX OVERLOAD ACTIVATED")" ]
}
for attempt in $(seq 30); do
    start_app
    focus_main_window
    type_keys -k space -k space -k space -k space -k space -k space -k space -k space \
        -M ctrl q -m ctrl
    status=$(wait_for_exit)
    [ "$status" = 0 ] || fail "Control+q after eight presses gave $status"
    overload_began && break
done
overload_began || fail "thirty bursts of eight presses and no overload seen"
[ -z "$(tree_windows)" ] || fail "Control+q left windows open: $(tree_windows)"
echo "ok: Control+q during an overload, attempt $attempt, after $(count shown GRUX!) alarm" \
    "windows and $(grep -c . "$app_out") GRUX! lines"

# The compositor's close, sent once an overload has begun; sent too late on a busy machine, when
# the overload is over already, it is tried again.
for attempt in $(seq 10); do
    start_app
    overload_under_way
    closed=$(count closed GRUX!)
    close_main_window
    status=$(wait_for_exit)
    [ "$status" = 0 ] || fail "the compositor's close during an overload gave $status"
    [ -z "$(tree_windows)" ] || fail "the compositor's close left windows open: $(tree_windows)"
    [ "$closed" -ge 30 ] || break
done
[ "$closed" -lt 30 ] || fail "ten overloads over before the compositor's close could be sent"
echo "ok: the compositor's close during an overload, attempt $attempt, with $closed of its" \
    "alarm windows closed"
