// SPDX-License-Identifier: MIT
#include "sessions.h"

namespace bench {

// Gives the sessions in a fixed order. The bare server's environment is empty, so a program
// started there gets just the bench's own; the two GNOME-like sessions differ in the bus they name
// and in the screen reader flag.
std::vector<Session> desktop_sessions(const SessionBuses& buses)
{
    // Debian's GNOME also names its input method for Qt programs (im-config).
    const std::vector<std::string> gnome = {"XDG_CURRENT_DESKTOP=GNOME",
                                            "XDG_SESSION_DESKTOP=gnome", "DESKTOP_SESSION=gnome",
                                            "QT_IM_MODULE=ibus"};
    // Takes the list by value: `gnome` is used for two sessions, and each must get one bus
    // address, its own.
    const auto on = [](const std::string& address, std::vector<std::string> environment) {
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        return environment;
    };
    return {
        {"bare X server", {}},
        {"GNOME-like session", on(buses.plain, gnome)},
        {"KDE-like session", on(buses.plain, {"XDG_CURRENT_DESKTOP=KDE", "XDG_SESSION_DESKTOP=KDE",
                                              "DESKTOP_SESSION=plasma", "KDE_FULL_SESSION=true",
                                              "KDE_SESSION_VERSION=5"})},
        {"GNOME-like session with a screen reader on", on(buses.screen_reader, gnome), true},
    };
}

} // namespace bench
