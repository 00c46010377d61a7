#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# x11_desktop.sh NAME[@2] COMMAND [ARGUMENT...]: runs COMMAND on a private Xvfb of 1280x1024 with
# the desktop NAME on it, and exits with COMMAND's status. NAME is one of
#   bare     no window manager
#   openbox  openbox
#   xfwm4    xfwm4 with its compositor, as Xfce starts it
#   mutter   bare mutter as the window manager and compositor
#   gnome    GNOME Shell on X11, its animations on as on a machine with a GPU
#   kwin     kwin_x11 compositing with OpenGL on Mesa's software renderer, as Plasma on X11 does
#   kwin-effects  the same with its effects' animations on, as Plasma on X11 runs them with a GPU
#   picom    openbox, with picom compositing
# NAME@2 is the same desktop on a screen of 2560x2048 with QT_SCALE_FACTOR=2 for COMMAND, as a
# HiDPI screen has it.
# COMMAND gets DISPLAY, a private XDG_RUNTIME_DIR, DESKTOP=NAME, DESKTOP_COMPOSITES=1 where a
# compositor draws the screen and 0 where not, DESKTOP_LOG, the desktop's log, and, on xfwm4,
# mutter, gnome and KWin, the session bus that the desktop uses; DESKTOP_ANIMATES=1 where the desktop
# fades or scales new windows in and out, 0 where not; no QT_QPA_PLATFORM nor WAYLAND_DISPLAY.
# Every process started here is ended when COMMAND ends or this script is interrupted.
set -euo pipefail

usage() {
    echo "usage: $0 bare|openbox|xfwm4|mutter|gnome|kwin|kwin-effects|picom[@2] COMMAND [ARGUMENT...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
desktop=${1%@2}
screen_size=1280x1024
if [ "$1" != "$desktop" ]; then
    screen_size=2560x2048
    export QT_SCALE_FACTOR=2
fi
shift
case $desktop in
bare | openbox | xfwm4 | mutter | gnome | kwin | kwin-effects | picom) ;;
*) usage ;;
esac

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# A black root (-br), so that nothing reads as drawn before it is.
start_desktop_process Xvfb -displayfd 3 -screen 0 "${screen_size}x24" -nolisten tcp -noreset -br \
    3>"$session_tmp/display"
# The file appears once the background shell has opened it, the number once Xvfb listens.
for _ in $(seq 300); do
    [ -s "$session_tmp/display" ] && break
    sleep 0.1
done
[ -s "$session_tmp/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$session_tmp/display")"
export DISPLAY
# Qt must use this display, whatever the platform of the calling shell.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# window_manager_runs: whether a window manager has announced itself on the root window.
window_manager_runs() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null
}

# compositor_runs: whether a compositing manager holds the selection _NET_WM_CM_S0 of screen 0;
# no command-line tool reads a selection's owner, so Python calls Xlib for it.
compositor_runs() {
    python3 -c '
import ctypes, sys
xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XGetSelectionOwner.restype = ctypes.c_ulong
display = xlib.XOpenDisplay(None)
sys.exit(not display or not xlib.XGetSelectionOwner(
    display, xlib.XInternAtom(display, b"_NET_WM_CM_S0", 0)))
'
}

# start_window_manager COMMAND...: starts COMMAND and waits until it manages windows.
start_window_manager() {
    start_desktop_process "$@"
    eventually "$last_pid" 20 window_manager_runs ||
        fail "the window manager did not start in 20 s"
}

# start_compositor COMMAND...: starts COMMAND, if given, and waits until a compositor runs.
start_compositor() {
    local pid=$last_pid
    if [ $# -gt 0 ]; then
        start_desktop_process "$@"
        pid=$last_pid
    fi
    eventually "$pid" 20 compositor_runs || fail "the compositor did not start in 20 s"
}

# start_gnome_shell: GNOME Shell on X11 in a session mode of its own, which enables the one
# extension it needs here: the shell inhibits its animations where rendering is done in software,
# and the extension lifts that, as no setting does, and leaves the overview that the shell starts
# in. The shell asks the system bus for logins and accounts, and does without answers: a private
# bus serves.
start_gnome_shell() {
    local data=$session_tmp/gnome-data uuid
    uuid=$(install_gnome_shell_extension "$data")
    mkdir -p "$data/gnome-shell/modes"
    printf '{"parentMode": "user", "enabledExtensions": ["%s"]}\n' "$uuid" \
        >"$data/gnome-shell/modes/animated.json"
    start_desktop_process dbus-daemon --session --nofork --nopidfile --print-address=5 \
        5>"$session_tmp/system-bus"
    eventually "$last_pid" 20 test -s "$session_tmp/system-bus" || fail "the system bus did not start"
    start_window_manager env DBUS_SYSTEM_BUS_ADDRESS="$(head -1 "$session_tmp/system-bus")" \
        XDG_DATA_DIRS="$data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
        SHELL_READY_FILE="$session_tmp/shell-ready" gnome-shell --x11 --replace --mode=animated
    eventually "$last_pid" 30 test -e "$session_tmp/shell-ready" ||
        fail "GNOME Shell did not leave its overview in 30 s"
}

composites=0
animates=0
case $desktop in
bare) ;;
openbox)
    start_window_manager openbox --sm-disable
    ;;
picom)
    start_window_manager openbox --sm-disable
    # No configuration file: picom's built-in defaults, but for the backend, which picom 12 asks
    # to be named: xrender, picom 10's default.
    start_compositor picom --config /dev/null --backend xrender
    composites=1
    ;;
xfwm4)
    # Xfce's session starts xfwm4 on its bus, where xfconfd serves the settings; with none stored,
    # those are xfwm4's defaults, the compositor on. No session manager runs here to register with.
    start_desktop_bus
    start_window_manager xfwm4 --sm-client-disable
    start_compositor
    composites=1
    ;;
mutter)
    start_desktop_bus
    start_window_manager mutter --x11 --replace
    start_compositor
    composites=1
    # Its default plugin scales and fades normal windows in, and out as they close.
    animates=1
    ;;
gnome)
    start_desktop_bus
    start_gnome_shell
    start_compositor
    composites=1
    # It scales and fades normal windows and dialogs in, and out as they close.
    animates=1
    ;;
kwin)
    # Xvfb has no GPU: KWin composites with OpenGL 2 on Mesa's llvmpipe.
    start_desktop_bus
    start_window_manager env LIBGL_ALWAYS_SOFTWARE=1 KWIN_COMPOSE=O2 kwin_x11 --replace
    start_compositor
    composites=1
    ;;
kwin-effects)
    # On llvmpipe KWin switches its effects' animations off, as it would not with a GPU.
    start_desktop_bus
    start_window_manager env LIBGL_ALWAYS_SOFTWARE=1 KWIN_COMPOSE=O2 KWIN_EFFECTS_FORCE_ANIMATIONS=1 \
        kwin_x11 --replace
    start_compositor
    composites=1
    # Its scale effect scales and fades decorated windows in, and out as they close.
    animates=1
    ;;
esac

export DESKTOP=$desktop DESKTOP_COMPOSITES=$composites DESKTOP_ANIMATES=$animates
run_command_and_exit "$@"
