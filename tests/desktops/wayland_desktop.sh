#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# wayland_desktop.sh NAME COMMAND [ARGUMENT...]: runs COMMAND on a private headless Wayland desktop
# of 1280x1024, NAME one of sway, mutter and kwin, and exits with COMMAND's status. COMMAND gets
# WAYLAND_DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM=wayland and DESKTOP=NAME, no DISPLAY, and
# DESKTOP_LOG, the compositor's log; on sway SWAYSOCK, on mutter and kwin the session bus that the
# compositor serves. Every process started here is ended when COMMAND ends or this script is
# interrupted. sway refuses to run as root: as root, sway and COMMAND run as "nobody", with a home
# and TMPDIR of its own, so COMMAND and what it reads must be readable by that user.
set -euo pipefail

usage() {
    echo "usage: $0 sway|mutter|kwin COMMAND [ARGUMENT...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
desktop=$1
shift
case $desktop in
sway | mutter | kwin) ;;
*) usage ;;
esac

# Each process to end on the way out, ended in the reverse order of starting.
session_pids=()
command_pid=

# end_process PID: asks PID to end, and forces it after 5 s.
end_process() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null || true
}

# run_command_and_exit COMMAND...: runs COMMAND in the background, so that INT and TERM reach the
# traps at once, with this script's standard input, which a background job would otherwise lose.
run_command_and_exit() {
    local status=0
    "$@" <&3 3<&- &
    command_pid=$!
    wait "$command_pid" || status=$?
    command_pid=
    exit "$status"
}
exec 3<&0
trap 'exit 130' INT
trap 'exit 143' TERM

if [ "$desktop" = sway ] && [ "$(id -u)" -eq 0 ]; then
    tester=nobody
    stage=$(mktemp -d /tmp/wayland-desktop.XXXXXX)
    trap '[ -z "$command_pid" ] || end_process "$command_pid"; rm -rf "$stage"' EXIT
    mkdir "$stage/home" "$stage/tmp"
    chown -R "$tester:$(id -gn "$tester")" "$stage"
    chmod 755 "$stage"
    # The tester's own PATH: a root-only interpreter or tool earlier in root's would not run for it.
    run_command_and_exit setpriv --reuid="$tester" --regid="$(id -g "$tester")" --clear-groups \
        env HOME="$stage/home" USER="$tester" LOGNAME="$tester" TMPDIR="$stage/tmp" \
        PATH=/usr/local/bin:/usr/bin:/bin bash "$(realpath "${BASH_SOURCE[0]}")" sway "$@"
fi

session_tmp=$(mktemp -d)
session_cleanup() {
    local index
    [ -z "$command_pid" ] || end_process "$command_pid"
    for ((index = ${#session_pids[@]} - 1; index >= 0; index--)); do
        end_process "${session_pids[index]}"
    done
    wait 2>/dev/null || true
    rm -rf "$session_tmp"
}
trap session_cleanup EXIT

mkdir -m 700 "$session_tmp/runtime" "$session_tmp/config"
export XDG_RUNTIME_DIR=$session_tmp/runtime
export DESKTOP_LOG=$session_tmp/compositor.log
unset DISPLAY WAYLAND_DISPLAY

fail() {
    echo "wayland_desktop: $desktop: $*" >&2
    [ ! -s "$DESKTOP_LOG" ] || tail -20 "$DESKTOP_LOG" >&2
    exit 1
}

# eventually SECONDS COMMAND...: runs COMMAND until it succeeds; fails after SECONDS, or at once
# when the compositor has ended.
eventually() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        kill -0 "$compositor_pid" 2>/dev/null || fail "the compositor ended"
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# start_compositor COMMAND...: starts COMMAND, which must not take the settings meant for COMMAND
# nor write to the user's own configuration, with its output in DESKTOP_LOG.
start_compositor() {
    env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$session_tmp/config" "$@" >>"$DESKTOP_LOG" 2>&1 &
    compositor_pid=$!
    session_pids+=("$compositor_pid")
}

source "$(dirname "${BASH_SOURCE[0]}")/session_bus.sh"

# start_desktop_bus: the session bus that the compositor serves.
start_desktop_bus() {
    start_session_bus
    session_pids+=("$bus_pid")
}

# answers DISPLAY: whether the compositor takes a client's connection on the socket DISPLAY.
answers() {
    if command -v wayland-info >/dev/null; then
        WAYLAND_DISPLAY=$1 wayland-info >/dev/null 2>&1
    else
        [ -S "$XDG_RUNTIME_DIR/$1" ]
    fi
}

# bus_name_owned NAME: whether a process serves NAME on the session bus.
bus_name_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}

# seat_has_keyboard: whether sway's seat's capabilities hold the keyboard bit of wl_seat.
seat_has_keyboard() {
    [ "$(swaymsg -t get_seats | jq '.[0].capabilities / 2 | floor % 2')" -eq 1 ]
}

case $desktop in
sway)
    # The pop-ups show without taking the focus, as the program asks and as a user's configuration
    # may say: sway would otherwise give each new window the focus, and keys typed during an
    # overload would not reach the main window.
    printf '%s\n' "xwayland disable" "output HEADLESS-1 resolution 1280x1024" \
        'no_focus [title="^(GRUX!|Your Password)$"]' >"$session_tmp/sway.config"
    start_compositor env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$session_tmp/sway.config"
    SWAYSOCK=$XDG_RUNTIME_DIR/sway-ipc.$(id -u).$compositor_pid.sock
    export SWAYSOCK
    eventually 20 swaymsg -t get_version >/dev/null 2>&1 || fail "sway did not answer in 20 s"
    sockets=("$XDG_RUNTIME_DIR"/wayland-*[0-9])
    display=${sockets[0]##*/}
    eventually 20 answers "$display" || fail "no Wayland socket in 20 s"
    # A seat without a keyboard gains one when wtype makes its virtual keyboard, and clients bind
    # theirs only on hearing so; wtype types at once, so its first key would reach nobody. A
    # keyboard that stays, as a person's does, lets every later wtype be heard in full.
    WAYLAND_DISPLAY=$display wtype -s 2147483647 &
    session_pids+=($!)
    eventually 20 seat_has_keyboard || fail "the virtual keyboard did not join the seat"
    ;;
mutter)
    display=wayland-0
    start_desktop_bus
    start_compositor mutter --headless --wayland --no-x11 --wayland-display "$display" \
        --virtual-monitor 1280x1024
    eventually 20 answers "$display" || fail "mutter did not answer in 20 s"
    eventually 20 bus_name_owned org.gnome.Mutter.RemoteDesktop ||
        fail "mutter did not offer its remote desktop on the session bus in 20 s"
    ;;
kwin)
    display=wayland-0
    start_desktop_bus
    # kwin_wayland carries a file capability that a sandbox may refuse to execute; a copy has
    # none. Without permission checks KWin offers its fake input, window list and screenshots to
    # every client, as tests need.
    cp /usr/bin/kwin_wayland "$session_tmp/kwin_wayland"
    start_compositor env LIBGL_ALWAYS_SOFTWARE=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$session_tmp/kwin_wayland" --virtual \
        --no-lockscreen --socket "$display" --width 1280 --height 1024
    eventually 20 answers "$display" || fail "KWin did not answer in 20 s"
    eventually 20 bus_name_owned org.kde.KWin || fail "KWin did not join the session bus in 20 s"
    ;;
esac

export WAYLAND_DISPLAY=$display QT_QPA_PLATFORM=wayland DESKTOP=$desktop
run_command_and_exit "$@"
