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

# A name, then how the program is ended.
end_cases=(
    "Control+q|type_keys -M ctrl q -m ctrl"
    "the compositor's close|close_main_window"
)
for case in "${end_cases[@]}"; do
    name=${case%%|*}
    start_app
    overload_under_way
    closed=$(count closed GRUX!)
    ${case#*|}
    status=$(wait_for_exit)
    [ "$status" = 0 ] || fail "$name during an overload gave $status"
    [ "$closed" -lt 30 ] || fail "$name came only after the overload's alarm windows had closed"
    [ -z "$(tree_windows)" ] || fail "$name left windows open: $(tree_windows)"
    grep -qx 'GRUX!' "$app_out" || fail "$name: standard output is $(cat "$app_out")"
    echo "ok: $name during an overload, typed with $closed of its alarm windows closed"
done
