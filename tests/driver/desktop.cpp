// SPDX-License-Identifier: MIT
#include "desktop.h"

#include "check.h"
#include "wayland_desktop.h"
#include "x11_desktop.h"

#include <cstdlib>

namespace driver {

std::unique_ptr<Desktop> open_desktop()
{
    const char* name = std::getenv("DESKTOP");
    const std::string desktop = name != nullptr ? name : "";
    if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("DISPLAY") != nullptr)
        return std::make_unique<X11Desktop>(desktop);
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && desktop == "sway")
        return std::make_unique<SwayDesktop>();
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && desktop == "gnome-shell")
        return std::make_unique<RecordedDesktop>(RecordedDesktop::Kind::gnome_shell);
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && desktop == "kwin")
        return std::make_unique<RecordedDesktop>(RecordedDesktop::Kind::kwin);
    throw xkit::Failure("no driver for the desktop '" + desktop + "'");
}

} // namespace driver
