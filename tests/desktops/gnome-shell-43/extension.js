// SPDX-License-Identifier: MIT
// GNOME Shell 43 and 44. GNOME Shell inhibits its animations where rendering is not hardware
// accelerated, as under the tests' software rendering; a person's machine with a GPU animates every
// window. The shell starts in its overview, where a click picks a window rather than pressing in
// it, and which holds the keyboard: it is left, as a person leaves it, and once it is gone the file
// named by SHELL_READY_FILE, if any, is written.
//
// Where SCREEN_READ_FILE names a file, the shell's screen is also read at each frame it paints, the
// tests' reader of GNOME Shell's screen on Wayland. Each frame's painting done, the box that holds
// every window whose title matches SCREEN_READ_TITLES (a regular expression) is painted again from
// the stage as the frame left it, windows fading out after their closing included, and one line
// is appended to the file:
//     TIME_MS COUNT1 COUNT2 ... TINT
// TIME_MS the frame's time in milliseconds of CLOCK_MONOTONIC, with three decimals; COUNTn the
// number of pixels in the box of exactly the n-th colour of SCREEN_READ_COLOURS (RRGGBB, spaces
// between); TINT the number whose green exceeds both red and blue by 16 or more, what a green
// fading in or out leaves. The first frame, and the first after such windows have all gone, give
// a line of counts 0.
// What it cannot tell: which of the windows in the box a colour belongs to; what lies outside the
// box; the very pixels sent to the monitor, rather than the stage painted again from the same
// state, which the shell's own screenshots read too.
const { Gio, GLib, GdkPixbuf, Meta, Shell, St } = imports.gi;
const Main = imports.ui.main;

// The counts of one PNG image of a box on the stage.
function countColours(png, colours) {
    const image = GdkPixbuf.Pixbuf.new_from_stream(Gio.MemoryInputStream.new_from_bytes(png), null);
    const pixels = image.get_pixels();
    const channels = image.get_n_channels();
    const rowstride = image.get_rowstride();
    const counts = colours.map(() => 0);
    let tint = 0;
    for (let y = 0; y < image.get_height(); y++) {
        const end = y * rowstride + image.get_width() * channels;
        for (let at = y * rowstride; at < end; at += channels) {
            const red = pixels[at];
            const green = pixels[at + 1];
            const blue = pixels[at + 2];
            const rgb = (red << 16) | (green << 8) | blue;
            for (let index = 0; index < colours.length; index++) {
                if (rgb === colours[index])
                    counts[index]++;
            }
            if (green >= red + 16 && green >= blue + 16)
                tint++;
        }
    }
    return [...counts, tint];
}

class ScreenReads {
    constructor(path, titles, colours) {
        this._file = Gio.File.new_for_path(path).append_to(Gio.FileCreateFlags.NONE, null);
        this._titles = titles;
        this._colours = colours;
        this._shown = null;
        this._pending = new Set();
        // Painting the stage again while it paints a frame holds up the frames that follow: the
        // frame is read once painted, before anything can change the stage.
        this._painted = global.stage.connect('after-paint', () => {
            const time = GLib.get_monotonic_time() / 1000;
            GLib.idle_add(GLib.PRIORITY_HIGH, () => {
                this._read(time);
                return GLib.SOURCE_REMOVE;
            });
        });
    }

    // A window's actor stays on the stage while its closing animation runs, after the window is
    // gone: the stage's children are read, not the shell's list of windows.
    _read(time) {
        const actors = global.window_group.get_children().filter(actor =>
            actor instanceof Meta.WindowActor && this._titles.test(actor.meta_window?.get_title()));
        const shown = actors.length > 0;
        if (!shown && this._shown !== false)
            this._write(time, this._colours.map(() => 0).concat(0));
        this._shown = shown;
        if (!shown)
            return;
        const left = Math.max(0, Math.min(...actors.map(actor => Math.floor(actor.x))));
        const top = Math.max(0, Math.min(...actors.map(actor => Math.floor(actor.y))));
        const right = Math.min(global.stage.width,
            Math.max(...actors.map(actor => Math.ceil(actor.x + actor.width))));
        const bottom = Math.min(global.stage.height,
            Math.max(...actors.map(actor => Math.ceil(actor.y + actor.height))));
        if (right <= left || bottom <= top)
            return;
        const png = Gio.MemoryOutputStream.new_resizable();
        // The box is painted now; its image is encoded in a thread, and the screenshot held until
        // then, for one collected with its task pending would call back during the collection.
        const screenshot = new Shell.Screenshot();
        this._pending.add(screenshot);
        screenshot.screenshot_area(left, top, right - left, bottom - top, png,
            (_, result) => {
                this._pending.delete(screenshot);
                screenshot.screenshot_area_finish(result);
                png.close(null);
                if (!this._file.is_closed())
                    this._write(time, countColours(png.steal_as_bytes(), this._colours));
                // The pixels just counted are collected at once: left to pile up they start the
                // collector's slices among the shell's own work, where GJS drops every callback,
                // such as the shell's own for a window being mapped, which then never shows.
                imports.system.gc();
            });
    }

    _write(time, counts) {
        this._file.write_all(new TextEncoder().encode(`${time.toFixed(3)} ${counts.join(' ')}\n`),
            null);
    }

    stop() {
        global.stage.disconnect(this._painted);
        this._file.close(null);
    }
}

class Extension {
    enable() {
        St.Settings.get().uninhibit_animations();
        const reads = GLib.getenv('SCREEN_READ_FILE');
        if (reads) {
            this._reads = new ScreenReads(reads, new RegExp(GLib.getenv('SCREEN_READ_TITLES')),
                GLib.getenv('SCREEN_READ_COLOURS').split(' ').map(colour => parseInt(colour, 16)));
        }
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
        this._reads?.stop();
        this._reads = null;
        St.Settings.get().inhibit_animations();
    }
}

function init() {
    return new Extension();
}
