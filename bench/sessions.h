// SPDX-License-Identifier: MIT
// The desktop sessions the program is started in: what each adds to the bench's own environment,
// which is that of a bare X server.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Session {
    std::string name;
    std::vector<std::string> environment; // NAME=value, set over the bench's own
};

// A bare X server without a session bus; a GNOME-like and a KDE-like session on the session bus
// at `bus_address`, each telling Qt its desktop as those desktops do.
std::vector<Session> desktop_sessions(const std::string& bus_address);

} // namespace bench
