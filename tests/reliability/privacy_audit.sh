#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program under strace through presses and overloads, then checks every file it opened,
# every socket and every byte it wrote: standard output holds only the GRUX! lines, nothing goes to
# standard error or into a file, nothing leaves but to the display, no password is written anywhere
# and the draws come from the kernel's generator.
#   privacy_audit.sh PROGRAM X_DRIVER PYTHON AUDIT_TRACE
source "$(dirname "$0")/../e2e/x_session.sh"
program=$1 driver=$2 python=$3 audit=$4

start_x_session
trace="$e2e_tmp/trace"
app_out="$e2e_tmp/stdout"
app_err="$e2e_tmp/stderr"
# A clean environment without a session bus, as xvfb-run, ssh -X or a bare window manager gives it:
# with dbus-launch installed, D-Bus would autolaunch a bus for the program, a child process that
# writes a file into the home folder; the audit finds both.
command -v dbus-launch >/dev/null ||
    fail "dbus-launch (dbus-x11) is missing: a bus autolaunched for the program would go unseen"
env -i PATH=/usr/bin:/bin HOME="$HOME" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
    strace -f -qq -xx -yy -s 1048576 -o "$trace" -e trace=execve,clone,clone3,fork,vfork,\
write,writev,pwrite64,pwritev,pwritev2,sendto,sendmsg,sendmmsg,open,openat,openat2,creat,\
socket,connect,getrandom,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,truncate,\
memfd_create "$program" >"$app_out" 2>"$app_err" &
tracer=$!
e2e_pids+=("$tracer")
for _ in $(seq 100); do
    app_pid=$(pgrep -P "$tracer") && break
    sleep 0.1
done
[ -n "$app_pid" ] || fail "the program did not start under strace"
main_window=$(wait_for_window "^Password Generator$") ||
    fail "the main window did not show: $(head -c 2000 "$app_err"; tail -5 "$trace")"

"$driver" presses "$main_window" "$app_out" >"$e2e_tmp/figures" || fail "the presses went wrong"
cat "$e2e_tmp/figures"
presses=$(sed -n 's/^presses=//p' "$e2e_tmp/figures")
passwords=$(sed -n 's/^passwords=//p' "$e2e_tmp/figures")
overloads=$(sed -n 's/^overloads=//p' "$e2e_tmp/figures")

focus_main_window
xdotool key ctrl+q
# strace ends once the last process of the program's tree has: a process that outlives the
# program would keep it waiting. Ample for a sanitizer build on a busy machine to end.
for _ in $(seq 300); do
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$tracer" 2>/dev/null; then
    kill -0 "$app_pid" 2>/dev/null && fail "Control+q did not end the program"
    fail "a process started by the program outlived it ($(grep -c ' execve(' "$trace") execve calls)"
fi
status=0
wait "$tracer" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "Control+q ended the program with status $status"
# One draw for each roll, one for each of the 28 characters of each password.
"$python" "$audit" "$trace" "$overloads" $((presses + 28 * passwords)) || fail "the audit found faults"
