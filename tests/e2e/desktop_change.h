// SPDX-License-Identifier: MIT
// The desktop changed under the program while it runs, by the session that started the test:
// tests/desktops/x11_desktop.sh with DESKTOP_CHANGES=1.
#pragma once

#include <string>

namespace driver {

// What the desktop is once changed, as $DESKTOP_COMPOSITES and $DESKTOP_ANIMATES would say.
struct DesktopNow {
    bool composites = false;
    bool animates = false;
};

// The desktop the session started with.
DesktopNow desktop_at_start();
// Asks the session for `change`, a desktop's name, whose window manager then replaces the one
// running, or "compositor-killed", and waits until it is made.
DesktopNow change_desktop(const std::string& change);

} // namespace driver
