# SPDX-License-Identifier: MIT
# Sourced by the end-to-end tests: a private X server with a window manager, and the program on it.
# Every process started here is ended when the sourcing script exits.

set -euo pipefail

e2e_pids=()
e2e_tmp=$(mktemp -d)
app_pid=

e2e_cleanup() {
    # A program that has ended may have left its number to another process.
    [ -s "$e2e_tmp/app_status" ] || app_pid=
    for pid in ${app_pid:-} "${e2e_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$e2e_tmp"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a free display and openbox on it; exports DISPLAY.
start_x_session() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$e2e_tmp/display" >"$e2e_tmp/xvfb.log" 2>&1 &
    e2e_pids+=($!)
    # The file appears once the background shell has opened it, the number once Xvfb listens.
    for _ in $(seq 300); do
        [ -s "$e2e_tmp/display" ] && break
        sleep 0.1
    done
    [ -s "$e2e_tmp/display" ] || fail "Xvfb did not start: $(cat "$e2e_tmp/xvfb.log")"
    export DISPLAY=":$(cat "$e2e_tmp/display")"

    mkdir -m 700 "$e2e_tmp/runtime"
    export XDG_RUNTIME_DIR="$e2e_tmp/runtime"

    openbox --sm-disable >"$e2e_tmp/openbox.log" 2>&1 &
    e2e_pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox did not start: $(cat "$e2e_tmp/openbox.log")"
}

# start_app BINARY [ARGUMENT...]: starts the program with its output in $app_out and $app_err;
# sets app_pid and main_window once the main window is visible.
# A subshell waits for the program and keeps its status for wait_for_exit, which callers run as
# $(wait_for_exit): a command substitution cannot wait for a process of its parent shell.
start_app() {
    app_out="$e2e_tmp/stdout"
    app_err="$e2e_tmp/stderr"
    rm -f "$e2e_tmp/app_pid" "$e2e_tmp/app_status"
    (
        trap - EXIT
        "$@" >"$app_out" 2>"$app_err" &
        echo $! >"$e2e_tmp/app_pid"
        status=0
        wait $! || status=$?
        echo "$status" >"$e2e_tmp/app_status"
    ) &
    e2e_pids+=($!)
    for _ in $(seq 100); do
        [ -s "$e2e_tmp/app_pid" ] && break
        sleep 0.01
    done
    app_pid=$(cat "$e2e_tmp/app_pid")
    main_window=$(wait_for_window "^Password Generator$") || fail "the main window did not show"
}

# wait_for_window REGEX: prints the id of the program's first visible window whose title matches.
# Without --all, xdotool takes a window that meets any one of --pid and --name.
wait_for_window() {
    timeout 20 xdotool search --sync --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null |
        head -1
}

# count_windows REGEX: how many visible windows of the program have a title matching REGEX.
count_windows() {
    { xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null || true; } | wc -l
}

# Presses the "Generate Password" button with the pointer, as a person would.
press_button() {
    xdotool mousemove --window "$main_window" 250 90 click 1
}

# focus_main_window: gives the main window the keyboard focus through the window manager.
focus_main_window() {
    xdotool windowactivate --sync "$main_window"
}

# quit_with_control_q [SECONDS]: presses Control+q in the main window, as a person would; prints
# the program's exit status as wait_for_exit does.
quit_with_control_q() {
    focus_main_window
    xdotool key --clearmodifiers ctrl+q
    wait_for_exit "${1:-10}"
}

# wait_for_exit [SECONDS]: waits for the program started by start_app to end; prints its exit
# status, or "still running".
wait_for_exit() {
    for _ in $(seq $((${1:-10} * 10))); do
        if [ -s "$e2e_tmp/app_status" ]; then
            cat "$e2e_tmp/app_status"
            return 0
        fi
        sleep 0.1
    done
    echo "still running"
}
