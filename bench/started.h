// SPDX-License-Identifier: MIT
// A program started by the bench, up to the moment its main window shows its heading.
#pragma once

#include "desk.h"

#include <string>
#include <sys/types.h>

namespace bench {

using xkit::Desk;

// Times are the X server's, in milliseconds.
struct Started {
    pid_t pid;
    Window main_window;
    Time launched;
    Time mapped;
    Time drawn; // the heading's pixels are on the screen
};

// Launches `program` and waits until a window titled "Password Generator" is mapped and shows
// white text on #121212 where the heading goes.
Started start(Desk& desk, const std::string& program);

} // namespace bench
