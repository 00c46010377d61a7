#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Presses of "Generate Password" in the real program on a real X server: pop-ups that show and
# close themselves, overloads with their title, banners, "GRUX!" lines and 30 alarm windows, and
# the empty pop-ups they leave, which do not take the quit key and which the user may close.
# Needs PROGRAM, WINDOW_LOG and COLOUR_ROWS.
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/window_watch.sh"

# after N: what N overloads leave, and nothing else: the title, N banners of red words on #111111
# under the button, and N lines "GRUX!" on standard output, which never shows a password.
after() {
    local title=Password\ Generator white red
    [ "$1" -eq 0 ] || title="GRUX OVERLOAD ACTIVATED"
    [ "$(xdotool getwindowname "$main_window")" = "$title" ] || return 1
    cmp -s "$app_out" <(for _ in $(seq "$1"); do echo 'GRUX!'; done) || return 1
    white=$(bands "$main_window" ffffff)
    red=$(bands "$main_window" ff0000)
    [ "$(grep -c . <<<"$red")" -eq "$1" ] || return 1
    [ "$1" -eq 0 ] && return 0
    awk -v label="$(sed -n 2p <<<"$white" | cut -d' ' -f2)" '$1 <= label + 5 { exit 1 }' \
        <<<"$red" || return 1
    local band backgrounds
    backgrounds=$(bands "$main_window" 111111)
    while read -r band; do
        holds "$backgrounds" "$band" || return 1
    done <<<"$red"
}

# lifetimes TITLE: how many ms each window of this title that came and went was shown, least first.
lifetimes() {
    awk -v title="$1" '$0 == $1 " show " $3 " " $4 " " title { shown[$3] = $1 }
        $0 == $1 " gone " $3 " " title && ($3 in shown) { print $1 - shown[$3] }' "$window_log" |
        sort -n
}

# figures TITLE: the least, median and most of lifetimes.
figures() {
    lifetimes "$1" | awk '{ ms[NR] = $1 } END {
        printf "%d shown for %d / %d / %d ms (least / median / most)", NR, ms[1],
            ms[int((NR + 1) / 2)], ms[NR] }'
}

median() {
    lifetimes "$1" | awk '{ ms[NR] = $1 } END { print ms[int((NR + 1) / 2)] }'
}

# Alarm windows come one after another: each is made only once the one before it has shown.
one_after_another() {
    awk 'NR == FNR { if ($0 == $1 " show " $3 " " $4 " GRUX!") alarm[$3] = 1; next }
        ($3 in alarm) && $2 == "new" { if (waiting) exit 1; waiting = 1 }
        ($3 in alarm) && $2 == "show" { waiting = 0 }' "$window_log" "$window_log"
}

start_x_session
start_window_log
start_app "$PROGRAM"
eventually 10 after 0 || fail "the main window does not look as at start"

# Presses until there have been three overloads and a press without one. That 150 presses bring
# fewer than three overloads has a chance below 1e-9.
for _ in $(seq 150); do
    press_and_settle
    overloads=$(overloads)
    eventually 10 after "$overloads" ||
        fail "after press $presses and $overloads overloads: title '$(xdotool getwindowname \
"$main_window")', red bands '$(bands "$main_window" ff0000)', stdout '$(cat "$app_out")'"
    [ "$overloads" -lt 3 ] || [ "$presses" -eq "$overloads" ] || break
done
[ "$overloads" -ge 3 ] || fail "only $overloads overloads in $presses presses"
echo "ok: $presses presses, $overloads overloads: title, banners and stdout as they should be"

popups=$(made "Your Password")
[ "$(count show "Your Password")" -eq "$popups" ] &&
    [ "$(grep -c ' show 0x[0-9a-f]* 360x140 Your Password$' "$window_log")" -eq "$popups" ] ||
    fail "not every pop-up showed at 360x140"
alarms=$(made "GRUX!")
[ "$alarms" -eq $((30 * overloads)) ] &&
    [ "$(grep -c ' show 0x[0-9a-f]* 420x260 GRUX!$' "$window_log")" -eq "$alarms" ] ||
    fail "$alarms alarm windows made, $(count show "GRUX!") shown, for $overloads overloads"
one_after_another || fail "an alarm window was made before the one before it had shown"
echo "ok: every pop-up shown at 360x140, 30 alarm windows at 420x260 shown in turn per overload"
echo "figures: password pop-ups $(figures "Your Password"); alarm windows $(figures "GRUX!")"

# Each window closes a set time after it was drawn, so never sooner after it was mapped: 250 ms
# for an alarm window, 10 ms for a pop-up, give or take the server clock's millisecond. The
# median, in no way a bound on speed, tells which of the two delays the pop-ups have.
least() {
    lifetimes "$1" | head -1
}
[ "$(least "GRUX!")" -ge 249 ] || fail "an alarm window closed early: $(figures "GRUX!")"
[ "$(least "Your Password")" -ge 9 ] || fail "a pop-up closed early: $(figures "Your Password")"
[ "$(median "Your Password")" -lt 130 ] ||
    fail "password pop-ups stay as long as alarm windows: $(figures "Your Password")"
echo "ok: alarm windows close after 250 ms, password pop-ups after 10 ms"

# What is left open is the overloads' pop-ups, empty: #1e1e1e everywhere, no green password.
empty() {
    [ "$(bands "$1" 1e1e1e)" = "0 139 0 359" ] && [ -z "$(bands "$1" 00ff88)" ]
}
open_ids=$(awk '$0 == $1 " show " $3 " " $4 " Your Password" { open[$3] = 1 }
    $0 == $1 " gone " $3 " Your Password" { delete open[$3] } END { for (id in open) print id }' \
    "$window_log")
[ "$(wc -w <<<"$open_ids")" -eq "$overloads" ] || fail "open pop-ups: $open_ids"
for popup in $open_ids; do
    xdotool windowraise "$popup"
    eventually 10 empty "$popup" || fail "pop-up $popup is not empty: $(bands "$popup" 1e1e1e)"
done
echo "ok: the overloads' pop-ups stay open and empty"

# Control+q belongs to the main window: with an empty pop-up active it does nothing. Input is
# handled in order, so once a later press has made its pop-up, the key has been handled.
popup=$(head -1 <<<"$open_ids")
xdotool windowactivate --sync "$popup"
xdotool key ctrl+q
press_and_settle
echo "ok: Control+q in a pop-up ignored"

# The user closes an empty pop-up; the program goes on.
wmctrl -i -c "$popup"
closed_by_test=$((closed_by_test + 1))
eventually 10 grep -q " gone $popup Your Password\$" "$window_log" ||
    fail "pop-up $popup did not close"
press_and_settle
echo "ok: an empty pop-up closed by the user"

# Closing the main window through the window manager, with pop-ups still open, ends the program
# with status 0 and takes every window along.
wmctrl -i -c "$main_window"
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "closing the main window with pop-ups open gave $status"
main_gone() {
    grep -q " gone $(hex_id "$main_window") " "$window_log" &&
        [ "$(count gone "Your Password")" -eq "$(made "Your Password")" ]
}
eventually 10 main_gone || fail "windows left after the end"
echo "ok: closing the main window with pop-ups open"
