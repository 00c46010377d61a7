// SPDX-License-Identifier: MIT
// A program started by the bench, up to the moment its main window shows its heading.
#pragma once

#include "child_process.h"
#include "x11_display.h"

#include <memory>
#include <string>
#include <vector>

namespace bench {

using x11::X11Display;

struct Started {
    // Ended when this goes.
    std::unique_ptr<process::Child> program;
    Window main_window;
    // From the launch, in milliseconds: to the main window mapped on the X server's clock, which
    // counts whole milliseconds; to the heading's pixels on the screen on the bench's own clock,
    // as fine as the bench looks for them (every quarter of a millisecond).
    double mapped;
    double drawn;
};

// Launches `program`, with `environment` (NAME=value entries) set over the bench's own, and waits
// until a window titled "Password Generator" is mapped and shows white text on #121212 where the
// heading goes.
Started start(X11Display& x11, const std::string& program,
              const std::vector<std::string>& environment = {});

} // namespace bench
