#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program on a real X server: what it shows at start whatever its arguments, the keys
# that end it and those that do not, and its layout as the window manager resizes the main window.
# Needs PROGRAM, WINDOW_LOG and COLOUR_ROWS.
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/window_watch.sh"

# Without any window system the toolkit gives up: its reason on stderr, status 1, no core dump.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$PROGRAM" >"$e2e_tmp/out" 2>"$e2e_tmp/err" ||
    status=$?
[ "$status" -eq 1 ] || fail "without a display: status $status, not 1"
grep -q "no Qt platform plugin could be initialized" "$e2e_tmp/err" ||
    fail "without a display: stderr has not the toolkit's reason: $(cat "$e2e_tmp/err")"
[ ! -s "$e2e_tmp/out" ] || fail "without a display: something on stdout: $(cat "$e2e_tmp/out")"
echo "ok: without a display"

start_x_session

# looks_at_rest BUTTON_COLOUR: the main window as built, and nothing else on it: #121212 in every
# row from edge to edge, the white heading and below it the white label on a button of this colour.
looks_at_rest() {
    local white
    white=$(bands "$main_window" ffffff)
    [ "$(bands "$main_window" 121212)" = "0 349 0 499" ] &&
        [ "$(wc -l <<<"$white")" -eq 2 ] &&
        holds "$(bands "$main_window" "$1")" "$(sed -n 2p <<<"$white")" &&
        [ -z "$(bands "$main_window" ff0000)" ]
}

# Neither Qt nor anything else may take these for options: the program reads no command line.
# A name, then the arguments.
argument_cases=(
    "none|"
    "a help request|--help"
    "another platform|-platform offscreen"
    "another display|-display :999"
    "a geometry and a title|-geometry 200x100+0+0 -qwindowtitle Other"
    "a style and a style sheet|-style Fusion -stylesheet $e2e_tmp/white.qss"
)
echo "QWidget { background: white; }" >"$e2e_tmp/white.qss"
for case in "${argument_cases[@]}"; do
    name=${case%%|*}
    read -ra arguments <<<"${case#*|}"
    start_window_log
    start_app "$PROGRAM" "${arguments[@]}"
    xdotool mousemove 0 0
    [ "$(grep -c ' show ' "$window_log")" -eq 1 ] &&
        grep -q " show $(hex_id "$main_window") 500x350 Password Generator\$" "$window_log" ||
        fail "arguments $name: not the one main window: $(cat "$window_log")"
    eventually 10 looks_at_rest 333333 ||
        fail "arguments $name: the main window looks otherwise: $(bands "$main_window" ffffff)"
    status=$(quit_with_control_q)
    [ "$status" = 0 ] || fail "arguments $name: Control+q gave $status"
    [ ! -s "$app_out" ] || fail "arguments $name: something on stdout: $(cat "$app_out")"
    echo "ok: arguments $name"
done

# The button turns #555555 while the pointer is over it, and back again once it has left.
start_window_log
start_app "$PROGRAM"
xdotool mousemove --window "$main_window" 250 90
eventually 10 looks_at_rest 555555 || fail "no #555555 under the pointer"
xdotool mousemove 0 0
eventually 10 looks_at_rest 333333 || fail "not #333333 again once the pointer left"
echo "ok: button colours"

# Keys that must not end the program. Input is handled in order, so once a later press of the
# button has made its pop-up, the key has been handled.
focus_main_window
for key in ctrl+shift+q q alt+q; do
    xdotool key "$key"
    press_and_settle
    echo "ok: $key ignored"
done
wmctrl -i -c "$main_window"
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "closing the main window through the window manager gave $status"
echo "ok: closed through the window manager"

# Resized by the window manager, the main window keeps the heading and the button at their sizes
# and distances from the top, centred: each moves sideways by half the change of width.
start_window_log
start_app "$PROGRAM"
xdotool mousemove 0 0
eventually 10 looks_at_rest 333333 || fail "the main window does not look as built"
at_start=$(bands "$main_window" ffffff)

# shifted_by DX: the heading and the button label where they were at start, DX pixels to the right.
shifted_by() {
    awk -v dx="$1" 'NR == FNR { top[FNR] = $1; bottom[FNR] = $2; left[FNR] = $3; right[FNR] = $4
                                 next }
        { n++; if ($1 != top[FNR] || $2 != bottom[FNR] || ($3 - left[FNR] - dx) ^ 2 > 1 ||
                   ($4 - right[FNR] - dx) ^ 2 > 1) exit 1 }
        END { exit n != 2 }' <(echo "$at_start") <(bands "$main_window" ffffff)
}

# A name, then width and height; even widths, so the centres fall on whole pixels.
resize_cases=(
    "wider and taller|800 600"
    "narrower and shorter|300 120"
    "back as at start|500 350"
)
for case in "${resize_cases[@]}"; do
    name=${case%%|*}
    read -r width height <<<"${case#*|}"
    xdotool windowsize --sync "$main_window" "$width" "$height"
    eventually 10 shifted_by $(((width - 500) / 2)) ||
        fail "resized $name: heading and label at $at_start, now $(bands "$main_window" ffffff)"
    echo "ok: resized $name"
done
status=$(quit_with_control_q)
[ "$status" = 0 ] || fail "Control+q gave $status"
echo "ok: Control+q"
