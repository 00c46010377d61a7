#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An in-process widget test once more on Qt's wayland platform inside a real compositor, so that
# the flush's wait for a window to be exposed meets a real configure and commit.
# Needs WIDGET_TEST, the test's executable.
source "$(dirname "$0")/sway_session.sh"

# The tests check sizes that the windows give themselves, which sway's tiling would override.
start_sway 'for_window [title=".*"] floating enable'
# In the sanitizer build: the full stack of each allocation, so the suppressions can name the Qt
# functions; nothing else changes.
LSAN_OPTIONS="suppressions=$(dirname "$0")/qt_wayland_leaks.supp:fast_unwind_on_malloc=0" \
    "$WIDGET_TEST" >"$session_tmp/log" 2>&1 &
test_pid=$!

ended() {
    ! kill -0 "$test_pid" 2>/dev/null
}

eventually 500 grep -sq "^\*\{9\} Finished testing" "$session_tmp/log" ||
    fail "the test did not finish: $(tail -20 "$session_tmp/log")"
if eventually 20 ended; then
    status=0
    wait "$test_pid" || status=$?
    cat "$session_tmp/log"
    exit "$status"
fi
# Qt 6.4's Wayland plugin now and then deadlocks as the application is destroyed, after every
# test has run and reported: QWaylandDisplay's destructor waits for an event thread that waits
# for a read that never comes. The program never gets there (it ends through _Exit), so the
# report decides, and only the leak check at exit is lost.
kill "$test_pid"
wait "$test_pid" || true
cat "$session_tmp/log"
echo "NOTE: Qt's Wayland teardown hung after the test had reported; ended it"
grep -q "^Totals: .*, 0 failed," "$session_tmp/log" && ! grep -q "Sanitizer" "$session_tmp/log"
