// SPDX-License-Identifier: MIT
// A program started by the bench, up to the moment its main window shows its heading.
#pragma once

#include "x_watch.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

struct Started {
    pid_t pid;
    Window main_window;
    Clock::time_point launched;
    Clock::time_point mapped;
    Clock::time_point drawn; // the heading's pixels are on the screen
};

// Launches `program`, with `environment` set over the bench's own, and waits until a window
// titled "Password Generator" is mapped and shows white text on #121212 where the heading goes.
// Forgets the windows seen before.
Started start(XWatch& watch, const std::string& program,
              const std::vector<std::string>& environment = {});

// Handles window events for `span` and nothing else.
void pause(XWatch& watch, Clock::duration span);

} // namespace bench
