// SPDX-License-Identifier: MIT
// GNOME Shell 43 and 44. GNOME Shell inhibits its animations where rendering is not hardware
// accelerated, as under the tests' software rendering; a person's machine with a GPU animates every
// window. The shell starts in its overview, where a click picks a window rather than pressing in
// it, and which holds the keyboard: it is left, as a person leaves it, and once it is gone the file
// named by SHELL_READY_FILE, if any, is written.
const { GLib, St } = imports.gi;
const Main = imports.ui.main;

class Extension {
    enable() {
        St.Settings.get().uninhibit_animations();
        this._leaving = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 50, () => {
            if (Main.layoutManager._startingUp)
                return GLib.SOURCE_CONTINUE;
            if (Main.overview.visible) {
                Main.overview.hide();
                return GLib.SOURCE_CONTINUE;
            }
            const ready = GLib.getenv('SHELL_READY_FILE');
            if (ready)
                GLib.file_set_contents(ready, '');
            this._leaving = 0;
            return GLib.SOURCE_REMOVE;
        });
    }

    disable() {
        if (this._leaving)
            GLib.source_remove(this._leaving);
        St.Settings.get().inhibit_animations();
    }
}

function init() {
    return new Extension();
}
