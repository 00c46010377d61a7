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
# With DESKTOP_CHANGES=1, COMMAND may change the desktop while it runs: it writes a line to the
# FIFO $DESKTOP_CHANGE, a desktop's NAME, whose window manager (and compositor) then replace the
# one running, or compositor-killed, which kills picom, and reads "ready COMPOSITES ANIMATES" from
# the FIFO $DESKTOP_CHANGED once the change is made, with what DESKTOP_COMPOSITES and
# DESKTOP_ANIMATES would now be.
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

# selection_owner SELECTION: the window that owns SELECTION, or 0 if none does; no command-line
# tool reads a selection's owner, so Python calls Xlib for it.
selection_owner() {
    python3 -c '
import ctypes, sys
xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XGetSelectionOwner.restype = ctypes.c_ulong
display = xlib.XOpenDisplay(None)
if not display:
    sys.exit(1)
print(xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, sys.argv[1].encode(), 0)))
' "$1"
}

# owned_anew SELECTION OWNER: whether a window other than OWNER owns SELECTION.
owned_anew() {
    local owner
    owner=$(selection_owner "$1") && [ "$owner" != 0 ] && [ "$owner" != "$2" ]
}

# unowned SELECTION: whether no window owns SELECTION.
unowned() {
    [ "$(selection_owner "$1")" = 0 ]
}

# ended PID: whether the process PID has ended.
ended() {
    ! kill -0 "$1" 2>/dev/null
}

# The window manager last started and the compositor last started on its own, and the owners of
# the selections of screen 0 that a window manager and a compositing manager hold before the
# next desktop starts.
window_manager_pid=
compositor_pid=
window_manager_owner=0
compositor_owner=0

# start_window_manager COMMAND...: starts COMMAND and waits until it manages windows, in place
# of the window manager it replaces, if any, which must have ended.
start_window_manager() {
    local replaced=$window_manager_pid
    window_manager_owner=$(selection_owner WM_S0)
    compositor_owner=$(selection_owner _NET_WM_CM_S0)
    start_desktop_process "$@"
    window_manager_pid=$last_pid
    eventually "$last_pid" 20 owned_anew WM_S0 "$window_manager_owner" ||
        fail "the window manager did not start in 20 s"
    if [ -n "$replaced" ]; then
        eventually "$last_pid" 20 ended "$replaced" ||
            fail "the window manager it replaces did not end in 20 s"
    fi
    eventually "$last_pid" 20 window_manager_runs ||
        fail "the window manager did not announce itself in 20 s"
}

# start_compositor COMMAND...: starts COMMAND, if given, and waits until a compositor runs, not
# the one that ran before the window manager started.
start_compositor() {
    local pid=$last_pid
    if [ $# -gt 0 ]; then
        start_desktop_process "$@"
        pid=$last_pid
        compositor_pid=$pid
    fi
    eventually "$pid" 20 owned_anew _NET_WM_CM_S0 "$compositor_owner" ||
        fail "the compositor did not start in 20 s"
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
    if [ ! -s "$session_tmp/system-bus" ]; then
        start_desktop_process dbus-daemon --session --nofork --nopidfile --print-address=5 \
            5>"$session_tmp/system-bus"
        eventually "$last_pid" 20 test -s "$session_tmp/system-bus" ||
            fail "the system bus did not start"
    fi
    rm -f "$session_tmp/shell-ready"
    start_window_manager env DBUS_SYSTEM_BUS_ADDRESS="$(head -1 "$session_tmp/system-bus")" \
        XDG_DATA_DIRS="$data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
        SHELL_READY_FILE="$session_tmp/shell-ready" gnome-shell --x11 --replace --mode=animated
    eventually "$last_pid" 30 test -e "$session_tmp/shell-ready" ||
        fail "GNOME Shell did not leave its overview in 30 s"
}

# desktop_bus: the desktop's session bus, started by the first desktop that needs one; those
# that replace it use the same.
bus_started=
desktop_bus() {
    [ -n "$bus_started" ] || start_desktop_bus
    bus_started=1
}

# start_desktop NAME: starts the desktop NAME on the display, a window manager in place of the
# one running, if any, and waits until it manages windows; sets composites and animates.
start_desktop() {
    composites=0
    animates=0
    case $1 in
    bare) ;;
    openbox)
        start_window_manager openbox --replace --sm-disable
        ;;
    picom)
        start_window_manager openbox --replace --sm-disable
        # No configuration file: picom's built-in defaults, but for the backend, which picom 12
        # asks to be named: xrender, picom 10's default.
        start_compositor picom --config /dev/null --backend xrender
        composites=1
        ;;
    xfwm4)
        # Xfce's session starts xfwm4 on its bus, where xfconfd serves the settings; with none
        # stored, those are xfwm4's defaults, the compositor on. No session manager runs here to
        # register with.
        desktop_bus
        start_window_manager xfwm4 --replace --sm-client-disable
        start_compositor
        composites=1
        ;;
    mutter)
        desktop_bus
        start_window_manager mutter --x11 --replace
        start_compositor
        composites=1
        # Its default plugin scales and fades normal windows in, and out as they close.
        animates=1
        ;;
    gnome)
        desktop_bus
        start_gnome_shell
        start_compositor
        composites=1
        # It scales and fades normal windows and dialogs in, and out as they close.
        animates=1
        ;;
    kwin)
        # Xvfb has no GPU: KWin composites with OpenGL 2 on Mesa's llvmpipe.
        desktop_bus
        start_window_manager env LIBGL_ALWAYS_SOFTWARE=1 KWIN_COMPOSE=O2 kwin_x11 --replace
        start_compositor
        composites=1
        ;;
    kwin-effects)
        # On llvmpipe KWin switches its effects' animations off, as it would not with a GPU.
        desktop_bus
        start_window_manager env LIBGL_ALWAYS_SOFTWARE=1 KWIN_COMPOSE=O2 \
            KWIN_EFFECTS_FORCE_ANIMATIONS=1 kwin_x11 --replace
        start_compositor
        composites=1
        # Its scale effect scales and fades decorated windows in, and out as they close.
        animates=1
        ;;
    esac
}

# change_desktop REQUEST: a desktop's name, which then replaces the window manager running, or
# compositor-killed, which kills the compositor started on its own (picom's) as a crash would.
change_desktop() {
    case $1 in
    compositor-killed)
        [ -n "$compositor_pid" ] || fail "no compositor of its own runs to be killed"
        kill -KILL -- "-$compositor_pid"
        # Its end reaped here, where the shell would otherwise report the kill.
        wait "$compositor_pid" 2>/dev/null || true
        eventually "$window_manager_pid" 20 unowned _NET_WM_CM_S0 ||
            fail "the compositor's selection still owned 20 s after it was killed"
        compositor_pid=
        composites=0
        ;;
    bare | openbox | xfwm4 | mutter | gnome | kwin | kwin-effects | picom)
        # The compositor of the desktop before goes with it, picom's too.
        [ -z "$compositor_pid" ] || end_group "$compositor_pid"
        compositor_pid=
        start_desktop "$1"
        if [ "$composites" = 0 ]; then
            eventually "$window_manager_pid" 20 unowned _NET_WM_CM_S0 ||
                fail "a compositor still runs 20 s after the window manager was replaced"
        fi
        ;;
    *) fail "no such change of desktop: $1" ;;
    esac
}

# run_command_changing_desktops COMMAND...: runs COMMAND as run_command_and_exit does, and
# meanwhile changes the desktop each time COMMAND asks.
run_command_changing_desktops() {
    local request partial='' status=0
    mkfifo "$session_tmp/change" "$session_tmp/changed"
    # Both opened for reading and writing: no open blocks, a request is not lost when COMMAND
    # closes its end, and a reply waits in the pipe however late COMMAND reads it.
    exec 6<>"$session_tmp/change" 7<>"$session_tmp/changed"
    export DESKTOP_CHANGE=$session_tmp/change DESKTOP_CHANGED=$session_tmp/changed
    setsid "$@" <&4 4<&- 6<&- 7<&- &
    command_group=$!
    while kill -0 "$command_group" 2>/dev/null; do
        # A read that times out keeps what it read of a line: the rest follows.
        if ! read -r -t 0.05 request <&6; then
            partial+=$request
            continue
        fi
        change_desktop "$partial$request"
        partial=
        echo "ready $composites $animates" >&7
    done
    wait "$command_group" || status=$?
    exit "$status"
}

start_desktop "$desktop"
export DESKTOP=$desktop DESKTOP_COMPOSITES=$composites DESKTOP_ANIMATES=$animates
if [ "${DESKTOP_CHANGES:-0}" = 1 ]; then
    run_command_changing_desktops "$@"
fi
run_command_and_exit "$@"
