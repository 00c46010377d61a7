#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The privacy audit on Wayland: the program under strace through presses and overloads in a real
# compositor, then the audit of every file it opened, every socket and every byte it wrote:
# standard output holds only the GRUX! lines, nothing leaves but to the compositor's socket, no
# password is written anywhere. Needs PROGRAM and AUDIT_TRACE.
source "$(dirname "$0")/sway_session.sh"

start_sway
trace=$session_tmp/trace
# A clean environment, as a desktop session gives it; "disabled:" leaves the toolkit no D-Bus.
start_app env -i PATH=/usr/bin:/bin HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
    WAYLAND_DISPLAY="$WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland DBUS_SESSION_BUS_ADDRESS=disabled: \
    strace -f -qq -xx -yy -s 1048576 -o "$trace" -e trace=execve,clone,clone3,fork,vfork,\
write,writev,pwrite64,pwritev,pwritev2,sendto,sendmsg,sendmmsg,open,openat,openat2,creat,\
socket,connect,getrandom,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,truncate,\
memfd_create

# Presses until two overloads, as in the generate test; 200 presses bring fewer with a chance
# below 1e-13.
presses=0
until [ "$(grep -c . "$app_out")" -ge 2 ]; do
    [ "$presses" -lt 200 ] || fail "200 presses and not two overloads"
    press
    presses=$((presses + 1))
done
overloads=$(grep -c . "$app_out")
echo "presses=$presses overloads=$overloads"

status=$(quit_with_control_q)
[ "$status" = 0 ] || fail "Control+q ended the program with status $status"
# One draw for each roll, one for each of the 28 characters of each password.
python3 "$AUDIT_TRACE" "$trace" "$overloads" $((presses + 28 * (presses - overloads))) \
    "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || fail "the audit found faults"
echo "ok: only GRUX! lines written, nothing sent but to the compositor"
