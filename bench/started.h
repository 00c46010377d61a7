// SPDX-License-Identifier: MIT
// A program started by the bench, up to the moment its main window shows its heading.
#pragma once

#include "desk.h"

#include <string>
#include <sys/types.h>
#include <vector>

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

// Launches `program`, with `environment` (NAME=value entries) set over the bench's own, and waits
// until a window titled "Password Generator" is mapped and shows white text on #121212 where the
// heading goes.
Started start(Desk& desk, const std::string& program,
              const std::vector<std::string>& environment = {});

} // namespace bench
