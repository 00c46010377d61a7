#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program as a native client of a real Wayland compositor: without one, at start, the
# keys that end it and those that do not, and its close through the compositor.
# Needs PROGRAM and APP_ID.
source "$(dirname "$0")/sway_session.sh"

# No compositor at the named socket: the toolkit's reason on stderr, status 1, no core dump.
mkdir -m 700 "$session_tmp/empty"
status=0
env XDG_RUNTIME_DIR="$session_tmp/empty" WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland \
    "$PROGRAM" >"$session_tmp/out" 2>"$session_tmp/err" || status=$?
[ "$status" -eq 1 ] || fail "without a compositor: status $status, not 1"
grep -q "no Qt platform plugin could be initialized" "$session_tmp/err" ||
    fail "without a compositor: stderr has not the toolkit's reason: $(cat "$session_tmp/err")"
[ ! -s "$session_tmp/out" ] || fail "without a compositor: something on stdout"
[ -z "$(ls "$session_tmp/empty")" ] || fail "without a compositor: left $(ls "$session_tmp/empty")"
echo "ok: without a compositor"

start_sway

# at_rest: the main window as built: its background, the white heading and label, the button.
at_rest() {
    shows "#121212" 100000 && shows "#FFFFFF" 100 && shows "#333333" 1000 && ! shows "#FF0000"
}

start_app
[ "$(tree_windows | cut -f2)" = "Password Generator" ] ||
    fail "not the one main window: $(tree_windows)"
app_ids=$(swaymsg -t get_tree | jq -r --argjson pid "$program_pid" '.. | objects |
    select(.pid? == $pid) | .app_id')
[ "$app_ids" = "$APP_ID" ] || fail "app id $app_ids, not $APP_ID"
eventually 10 at_rest || fail "the main window looks otherwise: $(colours_of_window "$main_window")"
echo "ok: shown with its title, app id $APP_ID, heading and button"

# Keys that must not end the program. Keys are handled in order, so once Space, typed after them,
# has pressed the button and its pop-up has shown, they have been handled. sway gives each new
# window the focus, so the main window gets it back once an overload's alarm windows are all shown.
for key in "-M ctrl -M shift q -m shift -m ctrl" "q" "-M alt q -m alt"; do
    shown=$(count shown "Your Password")
    # shellcheck disable=SC2086 # the key's words are wtype's arguments
    type_keys $key -k space
    eventually 10 more_than "$shown" shown "Your Password" ||
        fail "after $key, Space made no pop-up"
    [ "$(wait_for_exit 0)" = "still running" ] || fail "$key ended the program"
    eventually 20 settled || fail "after $key, the press did not settle"
    focus_main_window
    echo "ok: $key ignored"
done
status=$(quit_with_control_q)
[ "$status" = 0 ] || fail "Control+q gave $status"
[ ! -s "$app_err" ] || fail "something on stderr: $(cat "$app_err")"
echo "ok: Control+q"

start_app
close_main_window
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "closing the main window through the compositor gave $status"
echo "ok: closed through the compositor"
