// SPDX-License-Identifier: MIT
// What one press of "Generate Password" does: a password pop-up, or on a 6 the overload.
#pragma once

#include "generation/random_draws.h"

class QWidget;

namespace generation {

// The button's command: one generate action on the main window `window`.
void click(QWidget& window, const UniformDraw& draw);

// Rolls the die: on 1 to 5 shows a fresh password for an instant, on a 6 stages the overload.
void morewindows(QWidget& window, const UniformDraw& draw);

} // namespace generation
