#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program in two kinds of session. Without a session bus, with dbus-launch installed:
# nothing of the program's own outlives it, no file lands in the home folder, no window stays on
# the display. In a GNOME-like session with a screen reader on: no GTK and no input method are
# loaded, and the program still reaches the accessibility bus. Runs on a display of its own
# (tests/desktops/x11_desktop.sh):
#   desktop_session_test.sh PROGRAM X_DRIVER
set -euo pipefail
program=$1 driver=$2

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# top_level_windows: the ids of the root window's children, one a line, sorted; leaves out the
# window manager's own, which it makes and drops on its own time. The ids of one client share the
# bits above the server's client mask, 21 bits on Xvfb.
top_level_windows() {
    local manager id
    manager=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{ print $NF }')
    for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
        ((id >> 21 == manager >> 21)) || echo "$id"
    done | sort
}

# Without a session bus D-Bus would autolaunch one for the toolkit; without dbus-launch it cannot.
command -v dbus-launch >/dev/null ||
    fail "dbus-launch (dbus-x11) is missing: the check would pass idly"
home="$tmp/home"
mkdir "$home"
windows_before=$(top_level_windows)
# Presses until passwords and overloads were shown, then Control+q, which must give status 0.
"$driver" presses env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" "$program" >/dev/null ||
    fail "no session bus: the presses or Control+q went wrong"
# The home folder given to the program marks every process started from it.
for environment in /proc/[0-9]*/environ; do
    if tr '\0' '\n' 2>/dev/null <"$environment" | grep -qxF "HOME=$home"; then
        pid=${environment#/proc/}
        pid=${pid%/environ}
        left=$(tr '\0' ' ' <"/proc/$pid/cmdline")
        kill "$pid" 2>/dev/null || true
        fail "no session bus: the program left a process behind: $left"
    fi
done
written=$(find "$home" -mindepth 1)
[ -z "$written" ] || fail "no session bus: the program wrote into the home folder: $written"
# The server drops a client's windows when it sees the client go, a moment after the exit.
for _ in $(seq 50); do
    [ "$(top_level_windows)" = "$windows_before" ] && break
    sleep 0.1
done
[ "$(top_level_windows)" = "$windows_before" ] ||
    fail "no session bus: windows left on the display:" \
        "$(comm -13 <(echo "$windows_before") <(top_level_windows))"
echo "ok: no session bus, nothing left behind"

# A session bus with the accessibility bus on it, switched on as a screen reader does. The
# launcher keeps that switch in its settings: in a folder of this test's, not the user's.
mkdir "$tmp/config"
XDG_CONFIG_HOME="$tmp/config" dbus-daemon --session --fork --print-address=4 --print-pid=5 \
    4>"$tmp/bus" 5>"$tmp/bus.pid"
pids+=("$(cat "$tmp/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(cat "$tmp/bus")
# bus_call [--bus=ADDRESS] DESTINATION PATH METHOD [ARGUMENT...]: the reply's values; on the
# session bus unless told.
bus_call() {
    local bus=--session
    [[ $1 == --bus=* ]] && { bus=$1; shift; }
    dbus-send "$bus" --print-reply=literal --dest="$1" "$2" "${@:3}"
}
a11y_address=$(bus_call org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
# Started by the session bus on demand; ended with the other processes of this script.
pids+=("$(bus_call org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:org.a11y.Bus | awk '{ print $NF }')")
bus_call org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null

gtk_theme="$(qtpaths6 --query QT_INSTALL_PLUGINS)/platformthemes/libqgtk3.so"
[ -e "$gtk_theme" ] || fail "Qt's GTK theme plugin is missing: the check would pass idly"
ibus_module=platforminputcontexts/libibusplatforminputcontextplugin.so
[ -e "$(qtpaths6 --query QT_INSTALL_PLUGINS)/$ibus_module" ] || fail "Qt's ibus input method plugin is missing: the check would pass idly"
# GNOME names its input method for Qt programs as Debian sets it up.
env XDG_CURRENT_DESKTOP=GNOME QT_IM_MODULE=ibus "$program" >/dev/null 2>"$tmp/stderr" &
app_pid=$!
pids+=("$app_pid")
# a11y_client: whether the program holds a connection to the accessibility bus.
a11y_client() {
    local name
    for name in $(bus_call --bus="$a11y_address" org.freedesktop.DBus / \
        org.freedesktop.DBus.ListNames | tr -d '[]' | tr ' ' '\n' | grep '^:'); do
        [ "$(bus_call --bus="$a11y_address" org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            awk '{ print $NF }')" = "$app_pid" ] && return 0
    done
    return 1
}
# The toolkit asks for the accessibility bus's address once the main window is up, well after it
# has chosen its theme.
for _ in $(seq 300); do
    a11y_client && break
    sleep 0.1
done
a11y_client || fail "GNOME-like session: the program did not reach the accessibility bus"
if grep -E 'libgtk-3|libqgtk3' "/proc/$app_pid/maps" >/dev/null; then
    fail "GNOME-like session: the program loaded GTK"
fi
if grep -F '/platforminputcontexts/' "/proc/$app_pid/maps" >/dev/null; then
    fail "GNOME-like session: the program loaded an input method"
fi
[ ! -s "$tmp/stderr" ] ||
    fail "GNOME-like session: the program wrote to standard error: $(cat "$tmp/stderr")"
echo "ok: GNOME-like session, no GTK, no input method, accessibility bus reached"
