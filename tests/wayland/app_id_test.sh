#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every window of the program carries the desktop entry's id as its Wayland app id, so that the
# desktop shows the entry's name and icon for it. Needs PROGRAM and DESKTOP_ENTRY.
source "$(dirname "$0")/sway_session.sh"

start_sway
start_app
press
app_ids=$(swaymsg -t get_tree | jq -r --argjson pid "$program_pid" '.. | objects |
    select(.pid? == $pid) | .app_id' | sort -u)
id=$(basename "$DESKTOP_ENTRY" .desktop)
[ "$app_ids" = "$id" ] || fail "app ids $app_ids, not $id"
echo "ok: Wayland app id $id, the entry's name"
