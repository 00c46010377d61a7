#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# busy_cores.sh LOOPS COMMAND [ARGUMENT...]: runs COMMAND, and all it starts, on the first two
# cores that this script may run on, with LOOPS busy loops pinned to those cores in turn
# competing with it, as on a machine busy with other work; exits with COMMAND's status. The loops
# end with COMMAND, or when this script is interrupted, which also ends COMMAND.
set -euo pipefail

if [ $# -lt 2 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 LOOPS COMMAND [ARGUMENT...]" >&2
    exit 2
fi
loops=$1
shift

# The cores allowed, as the kernel lists them ("0-3,8"), one by one.
cores=()
IFS=, read -ra ranges <<<"$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
for range in "${ranges[@]}"; do
    for ((core = ${range%-*}; core <= ${range#*-}; core++)); do
        cores+=("$core")
    done
done
cores=("${cores[@]:0:2}")

loop_pids=()
command_pid=
cleanup() {
    [ -z "$command_pid" ] || kill "$command_pid" 2>/dev/null || true
    [ ${#loop_pids[@]} -eq 0 ] || kill "${loop_pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for ((loop = 0; loop < loops; loop++)); do
    taskset -c "${cores[loop % ${#cores[@]}]}" sh -c 'while :; do :; done' &
    loop_pids+=($!)
done
# In the background, so that INT and TERM reach the traps at once, with this script's standard
# input, which a background job would otherwise lose.
exec 3<&0
taskset -c "$(IFS=,; echo "${cores[*]}")" "$@" <&3 3<&- &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
