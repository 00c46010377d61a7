// SPDX-License-Identifier: MIT
// The main window: heading, "Generate Password" button and the Control+q quit shortcut.
#pragma once

#include "generation/random_draws.h"

#include <QWidget>
#include <memory>

namespace shell {

// Builds the main window, complete but not shown. Its button's generate actions draw from `draw`.
std::unique_ptr<QWidget> make_main_window(generation::UniformDraw draw = generation::system_draw);

// Ends the program at once with status 0, whatever windows are open and timers pending.
[[noreturn]] void close_app();

} // namespace shell
