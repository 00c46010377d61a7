// SPDX-License-Identifier: MIT
// When the screen of an X11 display shows a window.
#pragma once

#include "screen/screen_report.h"

#include <memory>

struct xcb_connection_t;

namespace screen {

std::unique_ptr<ScreenReport> x11_screen_report(xcb_connection_t* connection);

} // namespace screen
