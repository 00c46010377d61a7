// SPDX-License-Identifier: MIT
// Shows a new window until the screen has it, and closes it a set time later.
#pragma once

#include <chrono>

class QWidget;

namespace screen {

// Shows the new top-level window `fresh` and handles every pending event of the whole application:
// drawing, user input and due timers, so handlers may run nested inside. Returns once the screen
// shows `fresh`, or after a second if it never does, or at once if the user closes it meanwhile.
// `fresh` may be gone on return.
void show_until_on_screen(QWidget& fresh);

// Shows `fresh` until it is on the screen, then destroys it `delay` after the screen showed it,
// unless the user has closed it by then.
void show_for(QWidget& fresh, std::chrono::milliseconds delay);

} // namespace screen
