#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND on a private X server of its own, with openbox as window manager unless --bare, and
# with a private runtime directory; ends both with it and exits with its status. The desktops'
# own script starts them.
#   x_session.sh [--bare] COMMAND [ARGUMENT...]
set -euo pipefail

desktop=openbox
if [ "${1:-}" = --bare ]; then
    desktop=bare
    shift
fi
exec bash "$(dirname "${BASH_SOURCE[0]}")/../desktops/x11_desktop.sh" "$desktop" "$@"
