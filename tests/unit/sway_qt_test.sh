#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# sway_qt_test.sh TEST: runs the Qt test executable TEST on the sway desktop of wayland_desktop.sh,
# on Qt's wayland platform, and exits with its status.
set -euo pipefail
test=$1

# The tests check sizes that the windows give themselves, which sway's tiling would override.
swaymsg 'for_window [title=".*"] floating enable' >/dev/null

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# In the sanitizer build: the full stack of each allocation, so that the suppressions can name the
# Qt functions; nothing else changes.
LSAN_OPTIONS="suppressions=$(dirname "$0")/qt_wayland_leaks.supp:fast_unwind_on_malloc=0" \
    "$test" >"$log" 2>&1 &
test_pid=$!

ended() {
    ! kill -0 "$test_pid" 2>/dev/null
}
# The test's report, or its end, within the test's bound; the output shown either way.
deadline=$((SECONDS + 500))
until grep -sq "^\*\{9\} Finished testing" "$log" || ended; do
    if [ "$SECONDS" -ge "$deadline" ]; then
        kill "$test_pid"
        echo "FAIL: the test did not finish: $(tail -20 "$log")" >&2
        exit 1
    fi
    sleep 0.1
done
# A test that has reported ends within moments.
for _ in $(seq 200); do
    ended && break
    sleep 0.1
done
if ended; then
    status=0
    wait "$test_pid" || status=$?
    cat "$log"
    exit "$status"
fi
# Qt 6.4's Wayland plugin now and then deadlocks as the application is destroyed, after every
# test has run and reported: QWaylandDisplay's destructor waits for an event thread that waits
# for a read that never comes. The program never gets there (it ends through _Exit), so the
# report decides, and only the leak check at exit is lost.
kill "$test_pid"
wait "$test_pid" || true
cat "$log"
echo "NOTE: Qt's Wayland teardown hung after the test had reported; ended it"
grep -q "^Totals: .*, 0 failed," "$log" && ! grep -q "Sanitizer" "$log"
