# SPDX-License-Identifier: MIT
# Sourced by the Wayland tests: a private headless sway, a log of its windows, keys typed through
# the virtual-keyboard protocol, and the program on it, pressed as a person would. Every process
# started here is ended when the sourcing script exits. Needs PROGRAM; run through as_tester.sh.

set -euo pipefail

session_pids=()
session_tmp=$(mktemp -d)
app_pid=
window_log=$session_tmp/windows

session_cleanup() {
    [ -s "$session_tmp/app_status" ] || app_pid=
    for pid in ${app_pid:-} "${session_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$session_tmp"
}
trap session_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    # A program that no longer answers: where each of its threads is.
    if [ -n "${program_pid:-}" ] && kill -0 "$program_pid" 2>/dev/null && command -v gdb >/dev/null
    then
        echo "the program is still running; its threads:" >&2
        gdb -p "$program_pid" -batch -ex "thread apply all bt 12" 2>/dev/null | grep '^\(#\|Thread\)' >&2
    fi
    exit 1
}

# eventually SECONDS COMMAND...: runs COMMAND until it succeeds; fails after SECONDS.
eventually() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# start_sway [CONFIG LINE]...: starts sway with nothing but a 1280x1024 screen and the given lines
# in its configuration; exports WAYLAND_DISPLAY and SWAYSOCK, and QT_QPA_PLATFORM for the program.
# Once it runs, a virtual keyboard stays on its seat for the whole session (see type_keys).
start_sway() {
    mkdir -m 700 "$session_tmp/runtime"
    export XDG_RUNTIME_DIR=$session_tmp/runtime
    printf '%s\n' "xwayland disable" "output HEADLESS-1 resolution 1280x1024" "$@" \
        >"$session_tmp/sway.config"
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$session_tmp/sway.config" >"$session_tmp/sway.log" 2>&1 &
    session_pids+=($!)
    SWAYSOCK=$XDG_RUNTIME_DIR/sway-ipc.$(id -u).$!.sock
    export SWAYSOCK
    eventually 20 swaymsg -t get_version >/dev/null 2>&1 ||
        fail "sway did not start: $(tail -5 "$session_tmp/sway.log")"
    local sockets=("$XDG_RUNTIME_DIR"/wayland-*[0-9])
    export WAYLAND_DISPLAY=${sockets[0]##*/}
    export QT_QPA_PLATFORM=wayland

    # A seat without a keyboard gains one when wtype makes its virtual keyboard, and clients bind
    # theirs only on hearing so; wtype types at once, so its first key would reach nobody. A
    # keyboard that stays, as a person's does, lets every later wtype be heard in full.
    wtype -s 2147483647 &
    session_pids+=($!)
    eventually 20 seat_has_keyboard || fail "the virtual keyboard did not join the seat"

    # One line per window event: seconds, change, container id, process id, title. sway answers
    # a subscription to ticks with a first tick at once: the log is "ready" from then on.
    swaymsg -m -t subscribe '["window", "tick"]' 2>/dev/null |
        jq -r --unbuffered 'if .container then [now, .change, .container.id, .container.pid,
                                                .container.name // ""] | @tsv
                            else "ready" end' >"$window_log" &
    session_pids+=($!)
    eventually 20 grep -sqx ready "$window_log" || fail "no window events from sway"
}

# seat_has_keyboard: whether the seat's capabilities hold the keyboard bit of wl_seat.
seat_has_keyboard() {
    [ "$(swaymsg -t get_seats | jq '.[0].capabilities / 2 | floor % 2')" -eq 1 ]
}

# start_app [WRAPPER...]: starts the program, through WRAPPER if given (env, strace), with its
# output in $app_out and $app_err; sets app_pid, the process started, and once the main window has
# shown, program_pid, the program's own process, and main_window, sway's container id of it.
start_app() {
    app_out=$session_tmp/stdout
    app_err=$session_tmp/stderr
    rm -f "$session_tmp/app_pid" "$session_tmp/app_status"
    program_pid=
    (
        trap - EXIT
        "$@" "$PROGRAM" >"$app_out" 2>"$app_err" &
        echo $! >"$session_tmp/app_pid"
        status=0
        wait $! || status=$?
        echo "$status" >"$session_tmp/app_status"
    ) &
    session_pids+=($!)
    eventually 10 test -s "$session_tmp/app_pid"
    app_pid=$(cat "$session_tmp/app_pid")
    eventually 20 main_window_shown || fail "the main window did not show: $(cat "$app_err")"
    main_window=$(windows_titled "Password Generator" | head -1)
}

# main_window_shown: whether the started process, or its child under a wrapper, showed its window.
main_window_shown() {
    local pid
    for pid in "$app_pid" $(pgrep -P "$app_pid"); do
        program_pid=$pid
        [ -n "$(windows_titled "Password Generator")" ] && return 0
    done
    return 1
}

# windows_titled TITLE: the ids of the program's windows that the log saw get this title.
windows_titled() {
    awk -F'\t' -v pid="$program_pid" -v title="$1" '$2 == "title" && $4 == pid && $5 == title {
        print $3 }' "$window_log"
}

# count shown|closed TITLE: how many of the program's windows of this title showed or closed.
count() {
    local change=title
    [ "$1" = shown ] || change=close
    awk -F'\t' -v pid="$program_pid" -v change="$change" -v title="$2" '
        $2 == change && $4 == pid && $5 == title && !seen[$3]++ { n++ } END { print n + 0 }' \
        "$window_log"
}

# more_than N shown|closed TITLE: whether count gives more than N.
more_than() {
    [ "$(count "$2" "$3")" -gt "$1" ]
}

# tree_windows: "id<TAB>title<TAB>width x height<TAB>focused" of each window the program has open.
tree_windows() {
    swaymsg -t get_tree | jq -r --argjson pid "$program_pid" '.. | objects | select(.pid? == $pid) |
        [.id, .name, "\(.window_rect.width)x\(.window_rect.height)", .focused] | @tsv'
}

# type_keys WTYPE ARGUMENTS...: keys through the virtual-keyboard protocol, to the focused window.
type_keys() {
    wtype "$@"
}

# focus_main_window: gives the main window the keyboard focus through the compositor.
focus_main_window() {
    swaymsg "[con_id=$main_window] focus" >/dev/null
    eventually 10 main_window_focused || fail "the main window did not get the focus"
}

main_window_focused() {
    tree_windows | awk -F'\t' -v id="$main_window" '$1 == id && $4 == "true" { found = 1 }
        END { exit !found }'
}

# quit_with_control_q [SECONDS]: Control+q in the main window; prints the exit status as
# wait_for_exit does.
quit_with_control_q() {
    focus_main_window
    type_keys -M ctrl q -m ctrl
    wait_for_exit "${1:-10}"
}

# close_main_window: the compositor asks the main window to close, as its close binding does.
close_main_window() {
    swaymsg "[con_id=$main_window] kill" >/dev/null
}

# wait_for_exit [SECONDS]: waits for the program to end; prints its exit status, or "still running".
wait_for_exit() {
    local deadline=$((SECONDS + ${1:-10}))
    until [ -s "$session_tmp/app_status" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "still running"
            return 0
        fi
        sleep 0.05
    done
    cat "$session_tmp/app_status"
}

# settled: every alarm window has come and gone and every password pop-up has closed itself.
settled() {
    local overloads
    overloads=$(grep -c . "$app_out" || true)
    [ "$(count shown GRUX!)" -eq $((30 * overloads)) ] &&
        [ "$(count closed GRUX!)" -eq $((30 * overloads)) ] &&
        [ "$(count closed "Your Password")" -eq $(($(count shown "Your Password") - overloads)) ]
}

# press: Space on the button of the main window, focused first; returns once its action settled.
press() {
    local shown
    shown=$(count shown "Your Password")
    focus_main_window
    type_keys -k space
    eventually 10 more_than "$shown" shown "Your Password" || fail "Space made no pop-up"
    eventually 20 settled || fail "did not settle: $(count shown GRUX!) alarm windows shown," \
        "$(count closed GRUX!) closed, $(grep -c . "$app_out") GRUX! lines"
}
