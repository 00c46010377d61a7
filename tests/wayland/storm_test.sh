#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Presses far faster than windows appear, on a real Wayland compositor: some two hundred pop-ups
# open and close while Qt's Wayland client handles their frames on a thread of its own. The
# program runs under strace, which slows each system call of every thread and so widens any race
# between those threads and the pop-ups' destruction. After every second Space the compositor
# closes every alarm window, as a user's close binding would, often right as one was drawn. The
# program must stay sound: every pop-up closes, every overload flashes its 30 alarm windows,
# nothing is written to stderr, Control+q ends it with status 0. Needs PROGRAM.
source "$(dirname "$0")/sway_session.sh"

# The main window keeps the focus, so that every key reaches its button.
start_sway 'no_focus [title="^(GRUX!|Your Password)$"]'
start_app strace -f -qq -o /dev/null
focus_main_window

# 200 Spaces, each typed on its own and 10 ms after the one before.
for press in $(seq 200); do
    type_keys -k space
    if ((press % 2 == 0)); then
        # Fails when no alarm window is open.
        swaymsg '[title="^GRUX!$"] kill' >/dev/null 2>&1 || true
    fi
    sleep 0.01
done
eventually 60 settled || fail "the presses did not settle: $(count shown GRUX!) alarm windows" \
    "shown, $(count closed GRUX!) closed, $(grep -c . "$app_out") GRUX! lines; the program:" \
    "$(wait_for_exit 0); on stderr: $(head -c 1000 "$app_err")"
shown=$(count shown "Your Password")
[ "$shown" -ge 8 ] || fail "only $shown pop-ups for 200 presses"
status=$(quit_with_control_q 30)
[ "$status" = 0 ] || fail "Control+q after the presses gave $status"
[ ! -s "$app_err" ] || fail "something on stderr: $(sort "$app_err" | uniq -c | head)"
echo "ok: $shown pop-ups and $(grep -c . "$app_out") overloads for 200 presses, all closed"
