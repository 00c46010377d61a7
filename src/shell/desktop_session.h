// SPDX-License-Identifier: MIT
// What the toolkit would take from the desktop session at start and the program has no use for.
// Each is called before the application object is created.
#pragma once

namespace shell {

// The program sets every colour and font itself and opens no dialog: no desktop theme plugin is
// loaded (GNOME's loads GTK 3 and opens X connections of its own). Screen scaling, font rendering
// settings and accessibility come from elsewhere and stay as the session sets them.
void leave_out_desktop_theme();

// Where the session has no D-Bus session bus, none is started for the program: libdbus would
// autolaunch one for the accessibility bridge, a dbus-daemon that outlives the program, with a
// window of its own and a file in the home folder, reaching no assistive technology.
void start_no_session_bus();

// The program reads no text, so no input method is loaded for it, whichever the session names
// (ibus, fcitx, Qt's own compose tables): keys reach it as the keyboard layout gives them.
void leave_out_input_method();

// The program has one button and no scrolling, so pointer, touch and pen input come to it through
// the X server's core events, which the server makes from them, not through XInput 2: the toolkit
// then makes no round trips to the server for each new window (a checked event selection, and two
// device queries whenever the pointer enters one).
void leave_out_extended_input();

} // namespace shell
