#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program under strace through presses and overloads on the desktop that x11_desktop.sh
# or wayland_desktop.sh started, then checks every file it opened, every socket and every byte it
# wrote (audit_trace.py): standard output holds only the GRUX! lines, nothing goes to standard
# error or into a file, nothing leaves but to the display and, where the desktop has a session
# bus, to that bus and the accessibility bus; no password is written anywhere and the draws come
# from the kernel's generator.
#   privacy_audit.sh PROGRAM AUDIT_PRESSES AUDIT_TRACE TOOLKIT_MESSAGES
set -euo pipefail
program=$1 presses=$2 audit=$3 toolkit_messages=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trace=$tmp/trace
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# socket_of ADDRESS: the socket of a D-Bus address unix:path=PATH or unix:abstract=NAME.
socket_of() {
    sed -n 's/^unix:\(path\|abstract\)=\([^,;]*\).*/\2/p' <<<"$1"
}

# A clean environment, as a desktop gives the programs it starts: the locale, the display, the
# runtime directory, and the session bus where the desktop has one.
environment=(PATH=/usr/bin:/bin HOME="$HOME" LANG="$LANG" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR")
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    sockets=("$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY")
    environment+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland)
else
    # The X server's socket by the display's number; Xlib tries the abstract one of that name
    # first.
    number=${DISPLAY#*:}
    sockets=("/tmp/.X11-unix/X${number%%.*}")
    environment+=(DISPLAY="$DISPLAY")
fi
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    # The toolkit asks the session bus for the accessibility bus's address; asked here first, the
    # bus starts the accessibility bus as a desktop's session has it running.
    a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | tr -d ' ') || fail "the session bus has no accessibility bus"
    for address in "$DBUS_SESSION_BUS_ADDRESS" "$a11y_address"; do
        socket=$(socket_of "$address")
        [ -n "$socket" ] || fail "a bus address of no known kind: $address"
        sockets+=("$socket")
    done
    environment+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
elif [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # Without a session bus on X11, libdbus would autolaunch one for the program, a process of
    # its own that the trace shows, unless dbus-launch is missing.
    command -v dbus-launch >/dev/null ||
        fail "dbus-launch (dbus-x11) is missing: a bus autolaunched for the program would go unseen"
fi

# strace -D traces from a process of its own, so the program keeps the process that the presses
# start and the desktop shows as its windows' owner.
"$presses" env -i "${environment[@]}" \
    strace -D -f -q -xx -yy -s 1048576 -o "$trace" -e trace=execve,clone,clone3,fork,vfork,\
write,writev,pwrite64,pwritev,pwritev2,sendto,sendmsg,sendmmsg,open,openat,openat2,creat,\
socket,connect,getrandom,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,truncate,\
memfd_create "$program" >"$tmp/figures" || fail "the presses went wrong: $(tail -5 "$trace")"
cat "$tmp/figures"

# trace_complete: whether every process and thread in the trace has its line of exit; strace
# writes the last ones after the program has ended.
trace_complete() {
    awk '{ seen[$1] = 1 } $2 == "+++" { ended[$1] = 1 }
         END { for (pid in seen) if (!(pid in ended)) exit 1 }' "$trace"
}
for _ in $(seq 200); do
    trace_complete && break
    sleep 0.1
done
trace_complete || fail "strace did not end its trace within 20 s: $(tail -5 "$trace")"

figure() {
    sed -n "s/^$1=//p" "$tmp/figures"
}
python3 "$audit" "$trace" "$toolkit_messages" "$(figure presses)" "$(figure passwords)" "$(figure overloads)" \
    "${sockets[@]}" || fail "the audit found faults"
echo "ok: only GRUX! lines written, nothing sent but to ${sockets[*]}"
