// SPDX-License-Identifier: MIT
// GNOME Shell inhibits its animations where rendering is not hardware accelerated, as under the
// tests' software rendering; a person's machine with a GPU animates every window. The overview
// that opens after login would hold the keyboard: a person leaves it first.
const Main = imports.ui.main;
const { St } = imports.gi;

let uninhibited = false;

function init() {}

function enable() {
    if (!uninhibited) {
        St.Settings.get().uninhibit_animations();
        uninhibited = true;
    }
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
    else
        Main.overview.hide();
}

function disable() {}
