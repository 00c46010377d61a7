#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# window_ids.sh BUILD_DIR WAYLAND_LANE: installs into a scratch root and checks that desktops can
# match the installed program's windows to its launcher entry: on X11 by the class of WM_CLASS,
# which the entry names as StartupWMClass; on Wayland by the app id, the entry's file name.
set -euo pipefail
build=$1
lane=$2

root=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
entry=$(echo "$root"/usr/share/applications/*.desktop)
program=$root/usr/bin/password-generator
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")

# X11: a bare Xvfb serves, WM_CLASS is set before the window is mapped.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$root/display" >"$root/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 300); do
    [ -s "$root/display" ] && break
    sleep 0.1
done
[ -s "$root/display" ] || fail "Xvfb did not start: $(cat "$root/xvfb.log")"
DISPLAY=:$(cat "$root/display")
export DISPLAY
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$root "$program" 2>"$root/stderr" &
app=$!
# The program is the server's only client: its window is the one of that title.
window=
for _ in $(seq 200); do
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Password Generator": .*/\1/p')
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the main window did not show on X11: $(cat "$root/stderr")"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
kill "$app"
[ "$class" = "$startup_class" ] || fail "X11 class $class, not StartupWMClass=$startup_class"
echo "ok: X11 class $class, the entry's StartupWMClass"

# Wayland: the app id is the entry's file name without .desktop.
bash "$lane/as_tester.sh" "$lane/app_id_test.sh" PROGRAM="$program" DESKTOP_ENTRY="$entry"
