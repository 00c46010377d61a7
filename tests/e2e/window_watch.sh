# SPDX-License-Identifier: MIT
# Sourced after x_session.sh: follows the program's windows through the window_log probe, presses
# "Generate Password" and waits until every generate action has run to its end.
# Needs WINDOW_LOG and COLOUR_ROWS, the paths of the probes.

window_log=
window_log_pid=
presses=0
# Empty pop-ups that the test itself closed: gone, though their overloads happened.
closed_by_test=0

# eventually SECONDS COMMAND...: runs COMMAND until it succeeds; fails after SECONDS.
eventually() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Starts a fresh log; call it before start_app, so that not even the first window is missed.
start_window_log() {
    if [ -n "$window_log_pid" ]; then
        kill "$window_log_pid"
        wait "$window_log_pid" 2>/dev/null || true
    fi
    window_log=$(mktemp "$e2e_tmp/windows.XXXX")
    "$WINDOW_LOG" >"$window_log" 2>"$window_log.err" &
    window_log_pid=$!
    e2e_pids+=("$window_log_pid")
    presses=0
    closed_by_test=0
    eventually 20 grep -qx ready "$window_log" ||
        fail "window_log did not start: $(cat "$window_log.err")"
}

# count show|hide|gone TITLE: how many such lines of the log name a window titled exactly TITLE.
count() {
    awk -v what="$1" -v title="$2" \
        '$2 == what && $0 == $1 " " what " " $3 " " (what == "show" ? $4 " " : "") title' \
        "$window_log" | wc -l
}

# made TITLE: how many windows with this title the program made, shown or not.
made() {
    awk -v title="$1" '$0 == $1 " show " $3 " " $4 " " title || $0 == $1 " gone " $3 " " title {
        print $3 }' "$window_log" | sort -u | wc -l
}

# ids_of TITLE: the ids of the windows shown with this title, oldest first.
ids_of() {
    awk -v title="$1" '$0 == $1 " show " $3 " " $4 " " title { print $3 }' "$window_log"
}

# hex_id ID: a window id as window_log writes it.
hex_id() {
    printf '0x%x' "$1"
}

# Overloads so far, once every press has come to an end: each leaves its pop-up open, where a
# press on 1 to 5 closes its own.
overloads() {
    echo $(($(made "Your Password") - $(count gone "Your Password") + closed_by_test))
}

# Fails the test if the program has ended.
alive() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended with status $(wait_for_exit 1)"
}

# What the log holds, for a failure message.
tally() {
    echo "$presses presses, $(made "Your Password") pop-ups made, $(count gone "Your Password")" \
        "closed; $(made "GRUX!") alarm windows made, $(count gone "GRUX!") closed"
}

# True once every press has made its pop-up and every generate action has run to its end: every
# alarm window closed again, 30 of them for each pop-up left open by an overload. The program's
# end would close its windows too: that fails the test.
settled() {
    local alarms
    alive
    alarms=$(made "GRUX!")
    [ "$(made "Your Password")" -eq "$presses" ] &&
        [ "$(count gone "GRUX!")" -eq "$alarms" ] &&
        [ "$alarms" -eq $((30 * $(overloads))) ]
}

press() {
    alive
    press_button
    presses=$((presses + 1))
}

press_and_settle() {
    press
    eventually 60 settled || fail "press $presses did not come to an end: $(tally)"
}

# Presses until one press overloads, and waits for its end. Five presses in six do not overload;
# that none of 100 does has a chance of (5/6)^100, about 1e-8.
press_until_overload() {
    local before
    before=$(overloads)
    for _ in $(seq 100); do
        press_and_settle
        [ "$(overloads)" -eq "$before" ] || return 0
    done
    fail "no overload in 100 presses"
}

# True when more than $1 alarm windows have shown, or when every press has come to an end.
flashing_or_settled() {
    [ "$(count show "GRUX!")" -gt "$1" ] || settled
}

# Presses until one press overloads, and returns as soon as its first alarm window shows, while
# the others are still to come. The same odds as for press_until_overload.
press_until_flashing() {
    local alarms
    for _ in $(seq 100); do
        alarms=$(count show "GRUX!")
        press
        eventually 60 flashing_or_settled "$alarms" ||
            fail "press $presses did not come to an end: $(tally)"
        [ "$(count show "GRUX!")" -eq "$alarms" ] || return 0
    done
    fail "no overload in 100 presses"
}

# bands WINDOW RRGGBB: the bands of rows where the window shows this colour (see colour_rows).
# A window that was covered a moment ago may not be drawn again yet: ask with `eventually`.
bands() {
    "$COLOUR_ROWS" "$1" "$2"
}

# holds BANDS BAND: some band of BANDS reaches beyond BAND on every side.
holds() {
    awk -v inner="$2" 'BEGIN { split(inner, i, " ") }
        $1 < i[1] && $2 > i[2] && $3 < i[3] && $4 > i[4] { found = 1 } END { exit !found }' <<<"$1"
}
