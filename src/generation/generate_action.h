// SPDX-License-Identifier: MIT
// What one press of "Generate Password" does: a password pop-up, or on a 6 the overload.
#pragma once

#include "generation/random_draws.h"

class QWidget;

namespace generation {

// A press that arrives during a flush runs its action nested inside the running one. Presses
// that keep coming faster than windows appear, as from an auto-clicker, would nest without end
// until the stack ran out. A person reaches a few levels at most; with this many running, a
// further press is ignored, as a busy button would ignore it. Ignoring rather than queueing keeps
// the program answering: once the presses stop, the running actions finish within seconds, where
// a queue of every press would go on flashing windows for minutes.
inline constexpr int max_running_actions = 8;

// The button's command: one generate action on the main window `window`, unless
// `max_running_actions` are running already.
void click(QWidget& window, const UniformDraw& draw);

// Rolls the die: on 1 to 5 shows a fresh password for an instant, on a 6 stages the overload.
void morewindows(QWidget& window, const UniformDraw& draw);

} // namespace generation
