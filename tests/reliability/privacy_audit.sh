#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program under strace through presses and overloads, then checks every file it opened,
# every socket and every byte it wrote: standard output holds only the GRUX! lines, nothing goes to
# standard error or into a file, nothing leaves but to the display, no password is written anywhere
# and the draws come from the kernel's generator. Runs on a display of its own (x_session.sh).
#   privacy_audit.sh PROGRAM X_DRIVER PYTHON AUDIT_TRACE
set -euo pipefail
program=$1 driver=$2 python=$3 audit=$4

trace=$(mktemp)
figures=$(mktemp)
trap 'rm -f "$trace" "$figures"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A clean environment without a session bus, as xvfb-run, ssh -X or a bare window manager gives it:
# with dbus-launch installed, D-Bus would autolaunch a bus for the program, a child process that
# the trace shows and that keeps strace, and so the driver's wait for the program's end, waiting.
command -v dbus-launch >/dev/null ||
    fail "dbus-launch (dbus-x11) is missing: a bus autolaunched for the program would go unseen"
"$driver" presses env -i PATH=/usr/bin:/bin HOME="$HOME" DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
    strace -f -qq -xx -yy -s 1048576 -o "$trace" -e trace=execve,clone,clone3,fork,vfork,\
write,writev,pwrite64,pwritev,pwritev2,sendto,sendmsg,sendmmsg,open,openat,openat2,creat,\
socket,connect,getrandom,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,truncate,\
memfd_create "$program" >"$figures" || fail "the presses went wrong: $(tail -5 "$trace")"
cat "$figures"
presses=$(sed -n 's/^presses=//p' "$figures")
passwords=$(sed -n 's/^passwords=//p' "$figures")
overloads=$(sed -n 's/^overloads=//p' "$figures")
# One draw for each roll, one for each of the 28 characters of each password.
"$python" "$audit" "$trace" "$overloads" $((presses + 28 * passwords)) || fail "the audit found faults"
