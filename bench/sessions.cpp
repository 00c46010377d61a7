// SPDX-License-Identifier: MIT
#include "sessions.h"

namespace bench {

// Lists the sessions in a fixed order, the bare X server first with nothing added. The two
// desktops share one bus entry and differ in the variables that name them.
std::vector<Session> desktop_sessions(const std::string& bus_address)
{
    const std::string bus = "DBUS_SESSION_BUS_ADDRESS=" + bus_address;
    return {
        {"bare X server", {}},
        {"GNOME-like session",
         {bus, "XDG_CURRENT_DESKTOP=GNOME", "XDG_SESSION_DESKTOP=gnome", "DESKTOP_SESSION=gnome"}},
        {"KDE-like session",
         {bus, "XDG_CURRENT_DESKTOP=KDE", "XDG_SESSION_DESKTOP=KDE", "DESKTOP_SESSION=plasma",
          "KDE_FULL_SESSION=true", "KDE_SESSION_VERSION=5"}},
    };
}

} // namespace bench
