#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# wayland_desktop.sh NAME COMMAND [ARGUMENT...]: runs COMMAND on a private headless Wayland desktop
# of 1280x1024, NAME one of sway, gnome-shell and kwin, and exits with COMMAND's status. COMMAND
# gets WAYLAND_DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM=wayland and DESKTOP=NAME, no DISPLAY, and
# DESKTOP_LOG, the compositor's log; on sway SWAYSOCK, on gnome-shell and kwin the session bus that
# the compositor serves, and on gnome-shell SCREEN_READ_FILE, the shell's own reads of its frames
# where the program's pop-ups are (tests/desktops/gnome-shell-43/extension.js). Every process
# started here is ended when COMMAND ends or this script is interrupted. sway refuses to run as
# root: as root, sway and COMMAND run as "nobody", with a home and TMPDIR of its own, so COMMAND
# and what it reads must be readable by that user. COMMAND also gets SCREEN_RECORD,
# KWIN_SCREEN_RECORD, DESKTOP_KEYS and TYPE_KEYS, the tools the driver runs: as the caller set
# them, or else those of the build that COMMAND comes from.
set -euo pipefail

usage() {
    echo "usage: $0 sway|gnome-shell|kwin COMMAND [ARGUMENT...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
desktop=$1
shift
case $desktop in
sway | gnome-shell | kwin) ;;
*) usage ;;
esac

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
unset DISPLAY WAYLAND_DISPLAY

# The driver's screen recorders and key typist: where the caller has not named them, those of the
# build that COMMAND comes from, the first folder above it with tests/wayland_desktop_tools.sh.
# Exported here, before the drop to "nobody" below, which keeps them.
if command_path=$(command -v "$1") && [ -e "$command_path" ]; then
    build=$(dirname "$(realpath "$command_path")")
    while [ "$build" != / ] && [ ! -f "$build/tests/wayland_desktop_tools.sh" ]; do
        build=$(dirname "$build")
    done
    if [ -f "$build/tests/wayland_desktop_tools.sh" ]; then
        source "$build/tests/wayland_desktop_tools.sh"
    fi
fi

if [ "$desktop" = sway ] && [ "$(id -u)" -eq 0 ]; then
    tester=nobody
    stage=$session_tmp/tester
    mkdir "$stage" "$stage/home" "$stage/tmp"
    chown -R "$tester:$(id -gn "$tester")" "$stage"
    chmod 755 "$session_tmp" "$stage"
    # The tester's own PATH: a root-only interpreter or tool earlier in root's would not run for it.
    run_command_and_exit setpriv --reuid="$tester" --regid="$(id -g "$tester")" --clear-groups \
        env HOME="$stage/home" USER="$tester" LOGNAME="$tester" TMPDIR="$stage/tmp" \
        PATH=/usr/local/bin:/usr/bin:/bin bash "$(realpath "${BASH_SOURCE[0]}")" sway "$@"
fi

# start_compositor COMMAND...: starts COMMAND, with its output in DESKTOP_LOG; sets compositor_pid.
start_compositor() {
    start_desktop_process "$@"
    compositor_pid=$last_pid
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

# extension_enabled UUID: whether GNOME Shell runs the extension UUID (its state 1, ENABLED).
extension_enabled() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Extensions.GetExtensionInfo "$1" 2>/dev/null |
        grep -q "'state': <1.0>"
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
    eventually "$compositor_pid" 20 swaymsg -t get_version >/dev/null 2>&1 ||
        fail "sway did not answer in 20 s"
    sockets=("$XDG_RUNTIME_DIR"/wayland-*[0-9])
    display=${sockets[0]##*/}
    eventually "$compositor_pid" 20 answers "$display" || fail "no Wayland socket in 20 s"
    # A seat without a keyboard gains one when wtype makes its virtual keyboard, and clients bind
    # theirs only on hearing so; wtype types at once, so its first key would reach nobody. A
    # keyboard that stays, as a person's does, lets every later wtype be heard in full.
    start_desktop_process env WAYLAND_DISPLAY="$display" wtype -s 2147483647
    eventually "$compositor_pid" 20 seat_has_keyboard ||
        fail "the virtual keyboard did not join the seat"
    ;;
gnome-shell)
    display=wayland-0
    # GNOME Shell asks the system bus for the seat, the user and the power: a private bus of the
    # session's own stands in for the machine's.
    start_desktop_bus
    export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
    rm "$session_tmp/bus"
    start_desktop_bus
    # Its animations on, as on a machine with a GPU, through an extension the session's settings
    # enable: GNOME Shell inhibits them under software rendering.
    extension=$(install_gnome_shell_extension "$session_tmp/data")
    mkdir -p "$session_tmp/config/glib-2.0/settings"
    printf '[org/gnome/shell]\nenabled-extensions=[%s]\n' "'$extension'" \
        >"$session_tmp/config/glib-2.0/settings/keyfile"
    # The extension also reads the screen where the program's pop-ups are at each frame the shell
    # paints, into a file that COMMAND reads: their green and red, and any green tint.
    export SCREEN_READ_FILE=$session_tmp/screen-reads
    : >"$SCREEN_READ_FILE"
    start_compositor env XDG_DATA_HOME="$session_tmp/data" GSETTINGS_BACKEND=keyfile \
        SCREEN_READ_TITLES='^(Your Password|GRUX!)$' SCREEN_READ_COLOURS='00ff88 8b0000' \
        gnome-shell --headless --wayland --no-x11 --wayland-display "$display" \
        --virtual-monitor 1280x1024
    eventually "$compositor_pid" 20 answers "$display" || fail "GNOME Shell did not answer in 20 s"
    eventually "$compositor_pid" 20 bus_name_owned org.gnome.Mutter.RemoteDesktop ||
        fail "GNOME Shell did not offer its remote desktop on the session bus in 20 s"
    eventually "$compositor_pid" 20 extension_enabled "$extension" ||
        fail "GNOME Shell did not enable $extension in 20 s"
    # It says so once started, when the extension has left the overview.
    eventually "$compositor_pid" 20 grep -q "GNOME Shell started at" "$DESKTOP_LOG" ||
        fail "GNOME Shell did not finish starting in 20 s"
    ;;
kwin)
    display=wayland-0
    start_desktop_bus
    # kwin_wayland carries a file capability that a sandbox may refuse to execute; a copy has
    # none. Without permission checks KWin offers its fake input, window list and screenshots to
    # every client, as tests need.
    cp /usr/bin/kwin_wayland "$session_tmp/kwin_wayland"
    # The pop-ups show without taking the focus, as the program asks and as a user's window rule
    # may say: KWin would otherwise activate each new window, and keys typed after an overload
    # would reach its empty pop-up rather than the main window.
    printf '%s\n' "[General]" "count=1" "rules=1" "[1]" "Description=password pop-ups" \
        'title=^(GRUX!|Your Password)$' "titlematch=3" "acceptfocus=false" "acceptfocusrule=2" \
        >"$session_tmp/config/kwinrulesrc"
    # Its effects on, as on a machine with a GPU: KWin turns them off under software rendering.
    start_compositor env LIBGL_ALWAYS_SOFTWARE=1 KWIN_EFFECTS_FORCE_ANIMATIONS=1 \
        KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$session_tmp/kwin_wayland" --virtual \
        --no-lockscreen --socket "$display" --width 1280 --height 1024
    eventually "$compositor_pid" 20 answers "$display" || fail "KWin did not answer in 20 s"
    eventually "$compositor_pid" 20 bus_name_owned org.kde.KWin ||
        fail "KWin did not join the session bus in 20 s"
    ;;
esac

export WAYLAND_DISPLAY=$display QT_QPA_PLATFORM=wayland DESKTOP=$desktop
run_command_and_exit "$@"
