// SPDX-License-Identifier: MIT
// Presses of "Generate Password" after the desktop changed under the program, and what the
// screen showed of them.
#pragma once

#include "button_presses.h"
#include "desktop_change.h"

#include <string>

namespace driver {

// Presses until `passwords_wanted` passwords and an overload came of the presses, each press
// settled, and fails unless standard output then holds one "GRUX!" line for every overload so far
// and, where the desktop does not fade windows in, the screen showed every window they made: each
// password pop-up for its 10 ms or more before it closed, each alarm window for its 250 ms. On a
// desktop that fades windows in, what the screen showed is told. `where` names the desktop in
// messages.
void expect_presses_answered(Desktop& desktop, Presses& presses, const DesktopNow& now,
                             const std::string& where, int passwords_wanted);

// Control+q in the main window, which must end the program with status 0.
void expect_control_q_ends(Desktop& desktop);

} // namespace driver
