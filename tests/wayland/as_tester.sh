#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# as_tester.sh SCRIPT [NAME=VALUE]...: runs SCRIPT with each VALUE, a file or a word, exported as
# NAME, as an unprivileged user. sway refuses to run as root, so as root the script, its directory
# and the files are copied into a private directory that "nobody" owns and the script runs there
# as nobody, with a home of its own; any other user runs it in place.
set -euo pipefail
script=$(realpath "$1")
shift

if [ "$(id -u)" -ne 0 ]; then
    exec env "$@" bash "$script"
fi

tester=nobody
stage=$(mktemp -d /tmp/wayland-lane.XXXXXX)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/bin" "$stage/home" "$stage/tmp"
cp -r "$(dirname "$script")" "$stage/scripts"
names=()
for pair in "$@"; do
    if [ -f "${pair#*=}" ]; then
        cp "${pair#*=}" "$stage/bin/"
        pair=${pair%%=*}=$stage/bin/$(basename "${pair#*=}")
    fi
    names+=("$pair")
done
chown -R "$tester:$(id -gn "$tester")" "$stage"
chmod 755 "$stage"

status=0
# The tester's own PATH: a root-only interpreter or tool earlier in root's would not run for it.
setpriv --reuid="$tester" --regid="$(id -g "$tester")" --clear-groups \
    env HOME="$stage/home" USER="$tester" LOGNAME="$tester" TMPDIR="$stage/tmp" \
    PATH=/usr/local/bin:/usr/bin:/bin "${names[@]}" \
    bash "$stage/scripts/$(basename "$script")" || status=$?
exit "$status"
