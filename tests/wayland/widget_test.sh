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
    "$WIDGET_TEST"
