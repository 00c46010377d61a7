#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's pictures into DOCS, on the X session it runs in (tests/desktops/x11_desktop.sh).
#   pictures.sh SCREENSHOT_SCENES DOCS
set -euo pipefail
scenes=$1 docs=$2

scene_pid=
window=$(mktemp)
# A stopped scene heeds nothing but SIGKILL.
trap 'kill -KILL $scene_pid 2>/dev/null || true; rm -f "$window"' EXIT

# stopped PID: whether the process is stopped by a signal.
stopped() {
    [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null)" = T ]
}

# picture SCENE: stages SCENE, waits until it has stopped itself and saves, frame included, the
# window whose id it printed last (an overload prints its "GRUX!" line before).
picture() {
    "$scenes" "$1" >"$window" &
    scene_pid=$!
    for _ in $(seq 200); do
        stopped "$scene_pid" && break
        sleep 0.1
    done
    stopped "$scene_pid" || { echo "the $1 scene did not come up" >&2; exit 1; }
    # The window manager draws the frame on its own time.
    sleep 0.5
    import -window "$(tail -1 "$window")" -frame "$docs/$1.png"
    kill -KILL "$scene_pid"
    wait "$scene_pid" 2>/dev/null || true
    scene_pid=
    echo "docs/$1.png"
}

for scene in main-window password overload alarm; do
    picture "$scene"
done
