# SPDX-License-Identifier: MIT
# Sourced by the desktops' scripts, which set `desktop` first: the session's temporary directory,
# its log, the processes it starts and their end, and the run of the command under test.

# Every process starts in a process group of its own, which also holds what it starts in turn:
# a bus's services, a compositor's helpers, COMMAND's own. Each group is ended on the way out, in
# the reverse order of starting.
session_groups=()
command_group=

# end_group ID: asks the processes of group ID to end, and forces them after 5 s.
end_group() {
    kill -- "-$1" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 -- "-$1" 2>/dev/null || return 0
        sleep 0.05
    done
    kill -KILL -- "-$1" 2>/dev/null || true
}

session_tmp=$(mktemp -d)
mkdir -m 700 "$session_tmp/runtime" "$session_tmp/config"
export XDG_RUNTIME_DIR=$session_tmp/runtime
# The UTF-8 locale that a desktop gives the programs it starts.
export LANG=C.UTF-8
unset LC_ALL
session_cleanup() {
    local index
    [ -z "$command_group" ] || end_group "$command_group"
    for ((index = ${#session_groups[@]} - 1; index >= 0; index--)); do
        end_group "${session_groups[index]}"
    done
    wait 2>/dev/null || true
    rm -rf "$session_tmp"
}
trap session_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export DESKTOP_LOG=$session_tmp/desktop.log
: >"$DESKTOP_LOG"

fail() {
    echo "$(basename "$0" .sh): $desktop: $*" >&2
    [ ! -s "$DESKTOP_LOG" ] || tail -20 "$DESKTOP_LOG" >&2
    exit 1
}

# run_command_and_exit COMMAND...: runs COMMAND in the background, so that INT and TERM reach the
# traps at once, with this script's standard input, which a background job would otherwise lose.
# What it leaves running is ended on the way out.
run_command_and_exit() {
    local status=0
    setsid "$@" <&4 4<&- &
    command_group=$!
    wait "$command_group" || status=$?
    exit "$status"
}
exec 4<&0

# start_desktop_process COMMAND...: starts COMMAND with its output in DESKTOP_LOG, and with a
# configuration directory of its own: the user's settings would change the desktop's defaults,
# and the desktop must not write to them. Sets last_pid.
start_desktop_process() {
    env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$session_tmp/config" setsid "$@" \
        >>"$DESKTOP_LOG" 2>&1 &
    last_pid=$!
    session_groups+=("$last_pid")
}

# start_desktop_bus: a private session bus, as dbus-run-session makes one, but ended with the
# session, so that an interrupted session leaves none behind; exports DBUS_SESSION_BUS_ADDRESS
# once the bus listens.
start_desktop_bus() {
    start_desktop_process dbus-daemon --session --nofork --nopidfile --print-address=5 \
        5>"$session_tmp/bus"
    local deadline=$((SECONDS + 20))
    until [ -s "$session_tmp/bus" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the session bus did not start"
        sleep 0.05
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$session_tmp/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# eventually PID SECONDS COMMAND...: runs COMMAND until it succeeds; fails after SECONDS, or at
# once when the process PID has ended.
eventually() {
    local pid=$1 deadline=$((SECONDS + $2))
    shift 2
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || fail "the desktop ended before it was ready"
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# install_gnome_shell_extension DATA: installs, under DATA/gnome-shell/extensions, the extension
# that turns GNOME Shell's animations on and leaves its overview, in the form this shell loads:
# GNOME Shell 45 and later load ES modules only. Prints its uuid.
install_gnome_shell_extension() {
    local version source
    version=$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
    source=$(dirname "${BASH_SOURCE[0]}")/gnome-shell-43
    [ "${version:-0}" -lt 45 ] || source=$(dirname "${BASH_SOURCE[0]}")/gnome-shell-45
    local uuid
    uuid=$(sed -n 's/.*"uuid": "\([^"]*\)".*/\1/p' "$source/metadata.json")
    mkdir -p "$1/gnome-shell/extensions/$uuid"
    cp -r "$source/." "$1/gnome-shell/extensions/$uuid"
    echo "$uuid"
}
