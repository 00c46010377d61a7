#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# x11_desktop.sh NAME COMMAND [ARGUMENT...]: runs COMMAND on a private Xvfb of 1280x1024 with the
# desktop NAME on it, and exits with COMMAND's status. NAME is one of
#   bare     no window manager
#   openbox  openbox
#   xfwm4    xfwm4 with its compositor, as Xfce starts it
#   mutter   mutter as the window manager and compositor of GNOME on X11
#   kwin     kwin_x11 compositing with OpenGL on Mesa's software renderer, as Plasma on X11 does
#   picom    openbox, with picom compositing
# COMMAND gets DISPLAY, a private XDG_RUNTIME_DIR, DESKTOP=NAME, DESKTOP_COMPOSITES=1 where a
# compositor draws the screen and 0 where not, DESKTOP_LOG, the desktop's log, and, on xfwm4,
# mutter and kwin, the session bus that the desktop uses; DESKTOP_ANIMATES=1 where the desktop
# fades or scales new windows in and out, 0 where not; no QT_QPA_PLATFORM nor WAYLAND_DISPLAY.
# Every process started here is ended when COMMAND ends or this script is interrupted.
set -euo pipefail

usage() {
    echo "usage: $0 bare|openbox|xfwm4|mutter|kwin|picom COMMAND [ARGUMENT...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
desktop=$1
shift
case $desktop in
bare | openbox | xfwm4 | mutter | kwin | picom) ;;
*) usage ;;
esac

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# A black root (-br), so that nothing reads as drawn before it is.
start_desktop_process Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -br \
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
kwin)
    # Xvfb has no GPU: KWin composites with OpenGL 2 on Mesa's llvmpipe.
    start_desktop_bus
    start_window_manager env LIBGL_ALWAYS_SOFTWARE=1 KWIN_COMPOSE=O2 kwin_x11 --replace
    start_compositor
    composites=1
    ;;
esac

export DESKTOP=$desktop DESKTOP_COMPOSITES=$composites DESKTOP_ANIMATES=$animates
run_command_and_exit "$@"
