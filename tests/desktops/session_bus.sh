# SPDX-License-Identifier: MIT
# Sourced by the desktops' scripts, which define session_tmp, DESKTOP_LOG and fail.

# start_session_bus [WRAPPER...]: a private session bus, as dbus-run-session makes one, but ended by
# the sourcing script's own clean-up, so that an interrupted session leaves none behind. Started
# through WRAPPER, a command that runs its arguments (env, setsid), with its output in DESKTOP_LOG;
# sets bus_pid, and exports DBUS_SESSION_BUS_ADDRESS once the bus listens.
start_session_bus() {
    "$@" dbus-daemon --session --nofork --nopidfile --print-address=5 5>"$session_tmp/bus" \
        >>"$DESKTOP_LOG" 2>&1 &
    bus_pid=$!
    local deadline=$((SECONDS + 20))
    until [ -s "$session_tmp/bus" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the session bus did not start"
        sleep 0.05
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$session_tmp/bus")
    export DBUS_SESSION_BUS_ADDRESS
}
