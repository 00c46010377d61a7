#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# window_ids.sh BUILD_DIR: installs into a scratch root and checks that desktops can match the
# installed program's windows to its launcher entry: on X11 by the class of WM_CLASS, which the
# entry names as StartupWMClass; on Wayland by the app id, the entry's file name. Each check runs
# on a private desktop of tests/desktops: a bare X server, then a headless sway.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# eventually COMMAND...: runs COMMAND every 0.1 s until it succeeds, for 20 s at most.
eventually() {
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# main_window_x11: the program is the server's only client, so its window is the one titled so.
main_window_x11() {
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Password Generator": .*/\1/p')
    [ -n "$window" ]
}

# The app ids of the program's windows in sway's window events so far.
app_ids_wayland() {
    app_ids=$(jq -r --argjson pid "$app" 'select(.container.pid? == $pid) | .container.app_id' \
        "$TMPDIR/events" | sort -u)
    [ -n "$app_ids" ]
}

# A pop-up shows for a few milliseconds only: sway's events tell of it. The last event may be half
# written as jq reads; those before it count.
popup_shown_wayland() {
    local popups
    popups=$(jq -c --argjson pid "$app" 'select(.container.pid? == $pid and
        .container.name? == "Your Password")' "$TMPDIR/events" 2>/dev/null) || true
    [ -n "$popups" ]
}

# check_x11 PROGRAM ENTRY, on a desktop of x11_desktop.sh: WM_CLASS is set before the window is
# mapped.
check_x11() {
    local startup_class class
    startup_class=$(sed -n 's/^StartupWMClass=//p' "$2")
    "$1" 2>"$TMPDIR/stderr" &
    app=$!
    eventually main_window_x11 || fail "the main window did not show on X11: $(cat "$TMPDIR/stderr")"
    class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
    kill "$app"
    [ "$class" = "$startup_class" ] || fail "X11 class $class, not StartupWMClass=$startup_class"
    echo "ok: X11 class $class, the entry's StartupWMClass"
}

# check_wayland PROGRAM ENTRY, on sway of wayland_desktop.sh: every window of the program, the
# main window and a pop-up, carries the entry's id.
check_wayland() {
    local id
    id=$(basename "$2" .desktop)
    swaymsg -t subscribe -m '["window", "tick"]' >"$TMPDIR/events" &
    # sway answers a subscription to ticks with a first tick: the events of every window made from
    # then on follow it.
    eventually grep -q '"first": true' "$TMPDIR/events" || fail "sway did not take the subscription"
    "$1" 2>"$TMPDIR/stderr" &
    app=$!
    eventually app_ids_wayland || fail "no window showed on Wayland: $(cat "$TMPDIR/stderr")"
    swaymsg "[pid=$app] focus" >/dev/null
    wtype -k space
    eventually popup_shown_wayland || fail "Space made no pop-up"
    app_ids_wayland
    kill "$app" %1
    [ "$app_ids" = "$id" ] || fail "app ids $app_ids, not $id"
    echo "ok: Wayland app id $id, the entry's name"
}

if [ "${1:-}" = --check ]; then
    shift
    TMPDIR=$(mktemp -d)
    trap 'rm -rf "$TMPDIR"' EXIT
    "check_$1" "$2" "$3"
    exit 0
fi

build=$1
desktops=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../desktops
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# sway runs its command as "nobody" when the tests run as root.
chmod 755 "$root"
entry=$(echo "$root"/usr/share/applications/*.desktop)
program=$root/usr/bin/password-generator
script=$(realpath "${BASH_SOURCE[0]}")
bash "$desktops/x11_desktop.sh" bare bash "$script" --check x11 "$program" "$entry"
bash "$desktops/wayland_desktop.sh" sway bash "$script" --check wayland "$program" "$entry"
