// SPDX-License-Identifier: MIT
#include "desktop.h"

#include "check.h"
#include "wayland_backend.h"
#include "x11_backend.h"

#include <cstdlib>

namespace driver {

// Gives the answers of a backend that lacks an optional ability, and picks the backend for the
// display at hand. A method that must move the pointer or report from a record throws, so callers
// ask moves_pointer() or records_requests() first; a question that may have no answer returns an
// empty optional.
void Desktop::point_at_button(int)
{
    throw check::Failure(name() + " gives the test no pointer to move");
}

void Desktop::park_pointer()
{
    throw check::Failure(name() + " gives the test no pointer to move");
}

std::optional<std::string> Desktop::app_id(WindowId)
{
    return std::nullopt;
}

std::optional<std::string> Desktop::window_class(WindowId)
{
    return std::nullopt;
}

int Desktop::asked_to_show(const std::string&)
{
    throw check::Failure(name() + " gives the test no record of the program's requests");
}

bool Desktop::made_one_after_another(const std::string&)
{
    throw check::Failure(name() + " gives the test no record of the program's requests");
}

std::optional<int> Desktop::shown_now(const std::string&)
{
    return std::nullopt;
}

std::unique_ptr<Desktop> open_desktop()
{
    const char* name = std::getenv("DESKTOP");
    const std::string desktop = name != nullptr ? name : "";
    // Without a Wayland display, DISPLAY alone selects X11, whatever the name. With both set, as
    // under Xwayland, Wayland wins and the name must match a backend exactly, or the throw at the
    // end is reached.
    if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("DISPLAY") != nullptr)
        return std::make_unique<X11Desktop>(desktop);
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && desktop == "sway")
        return std::make_unique<SwayDesktop>();
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && desktop == "gnome-shell")
        return std::make_unique<RecordedDesktop>(RecordedDesktop::Kind::gnome_shell);
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && desktop == "kwin")
        return std::make_unique<RecordedDesktop>(RecordedDesktop::Kind::kwin);
    throw check::Failure("no driver for the desktop '" + desktop + "'");
}

} // namespace driver
