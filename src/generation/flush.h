// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace generation {

// Shows `fresh` and handles every pending event of the whole application: drawing, user input and
// due timers, so handlers may run nested inside. Returns once the window system has drawn `fresh`,
// or after a second if it never maps it. `fresh` may be gone on return, closed by the user.
void flush(QWidget& fresh);

} // namespace generation
