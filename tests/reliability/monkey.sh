#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A bounded run of random presses, presses during overloads, closes of pop-ups, resizes of the main
# window and stray keys; afterwards the program still answers, the windows left are the main window
# and the empty pop-ups that were not closed, standard output holds one GRUX! line per overload,
# and Control+q ends it with status 0. MONKEY_SEED and MONKEY_EVENTS change the run.
#   monkey.sh PROGRAM X_DRIVER
source "$(dirname "$0")/../e2e/x_session.sh"
program=$1 driver=$2

start_x_session
start_app "$program"
"$driver" monkey "$main_window" "$app_out" >"$e2e_tmp/figures" || fail "the monkey run went wrong"
cat "$e2e_tmp/figures"
overloads=$(sed -n 's/^overloads=//p' "$e2e_tmp/figures")

kill -0 "$app_pid" 2>/dev/null || fail "the program is gone"
cmp -s <(yes GRUX! | head -n "$overloads") "$app_out" ||
    fail "standard output is not $overloads GRUX! lines: $(head -c 300 "$app_out")"
[ ! -s "$app_err" ] || fail "the program wrote to standard error: $(head -c 300 "$app_err")"

[ "$(quit_with_control_q 20)" = 0 ] || fail "Control+q did not end the program with status 0"
