#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Presses of "Generate Password" under a real Wayland compositor, typed as Space on the focused
# button: password pop-ups that show and close themselves, overloads with their title, banner,
# "GRUX!" line and 30 alarm windows, and the empty pop-ups they leave, which take the focus from
# sway and do not take the quit key. Needs PROGRAM.
source "$(dirname "$0")/sway_session.sh"

start_sway
start_app

# Until two overloads and a password have been seen. With one press in six an overload, 200
# presses bring fewer than two with a chance of 200 * (5/6)^199 < 1e-13.
presses=0
until [ "$(grep -c . "$app_out")" -ge 2 ] && [ "$(count closed "Your Password")" -ge 1 ]; do
    [ "$presses" -lt 200 ] || fail "200 presses and not two overloads and a password"
    press
    presses=$((presses + 1))
    overloads=$(grep -c . "$app_out" || true)
    # The first overload leaves the focus where sway put it: on its empty pop-up, which does not
    # take the quit key.
    if [ "$overloads" -eq 1 ] && [ -z "${quit_tried:-}" ]; then
        [ "$(focused_title)" = "Your Password" ] || fail "$(focused_title) has the focus"
        type_keys -M ctrl q -m ctrl
        quit_tried=1
    fi
done
overloads=$(grep -c . "$app_out")
passwords=$(count closed "Your Password")
echo "ok: $presses presses, $passwords passwords, $overloads overloads"

cmp -s "$app_out" <(for _ in $(seq "$overloads"); do echo 'GRUX!'; done) ||
    fail "standard output is not one GRUX! line per overload: $(head -c 200 "$app_out")"
[ "$(count shown GRUX!)" -eq $((30 * overloads)) ] || fail "not 30 alarm windows per overload"
echo "ok: one GRUX! line and 30 alarm windows that came and went per overload"

# Left open: the main window, retitled and tiled as sway likes, and one empty pop-up of 360 x 140
# per overload.
open=$(tree_windows | awk -F'\t' '{ print $2, ($2 == "Your Password" ? $3 : "") }' | sort |
    uniq -c | sed 's/^ *//')
expected=$(printf '1 GRUX OVERLOAD ACTIVATED \n%d Your Password 360x140' "$overloads")
[ "$open" = "$expected" ] || fail "open windows: $open"
echo "ok: the main window retitled, the empty pop-ups stay"

# The banners: red words under the button; the empty pop-ups show nothing but their background.
shows "#FF0000" 100 || fail "no red banner: $(colours_of_window "$main_window")"
for pop_up in $(tree_windows | awk -F'\t' '$2 == "Your Password" { print $1 }'); do
    [ "$(colours_of_window "$pop_up" | cut -d' ' -f2)" = "#1E1E1E" ] ||
        fail "an empty pop-up shows $(colours_of_window "$pop_up")"
done
echo "ok: the banner under the button, the pop-ups empty"

[ "$(wait_for_exit 0)" = "still running" ] || fail "Control+q in an empty pop-up ended the program"
status=$(quit_with_control_q)
[ "$status" = 0 ] || fail "Control+q in the main window gave $status"
[ ! -s "$app_err" ] || fail "something on stderr: $(cat "$app_err")"
echo "ok: Control+q in an empty pop-up ignored, in the main window ends the program"
