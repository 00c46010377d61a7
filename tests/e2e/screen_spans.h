// SPDX-License-Identifier: MIT
// How long the screen showed each of the program's windows before the program closed it.
#pragma once

#include "desktop.h"

#include <optional>
#include <string>
#include <vector>

namespace driver {

// How long each of `windows` was on the screen before the program closed it; fails for one the
// screen never showed, or showed for less than `at_least`, where given, before it was closed.
// `what` names the windows in a failure, each with its number among them.
std::vector<long> times_on_screen(const std::vector<WindowSeen>& windows, const std::string& what,
                                  std::optional<long> at_least);

} // namespace driver
