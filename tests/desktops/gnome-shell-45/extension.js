// SPDX-License-Identifier: MIT
// GNOME Shell 45 and later, which load extensions as ES modules only; the same as gnome-shell-43.
import GLib from 'gi://GLib';
import St from 'gi://St';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class AnimationsAsOnHardware extends Extension {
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
