#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Ends the program in the middle of a generate action: SCENARIO is close-during-overload (the
# window manager closes the main window while alarm windows flash) or quit-in-nested-overload
# (Control+q while an overload runs nested inside another). The program ends with status 0 and
# nothing on standard error, and every GRUX! line it wrote before is on standard output.
#   faults.sh SCENARIO PROGRAM X_DRIVER
source "$(dirname "$0")/../e2e/x_session.sh"
scenario=$1 program=$2 driver=$3

start_x_session
start_app "$program"
"$driver" "$scenario" "$main_window" "$app_out" >"$e2e_tmp/figures" || fail "$scenario went wrong"
cat "$e2e_tmp/figures"
overloads=$(sed -n 's/^overloads=//p' "$e2e_tmp/figures")

[ "$(wait_for_exit 20)" = 0 ] || fail "the program did not end with status 0"
cmp -s <(yes GRUX! | head -n "$overloads") "$app_out" ||
    fail "standard output is not $overloads GRUX! lines: $(head -c 300 "$app_out")"
[ ! -s "$app_err" ] || fail "the program wrote to standard error: $(head -c 300 "$app_err")"
