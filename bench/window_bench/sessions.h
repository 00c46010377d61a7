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
    // A screen reader is on: the toolkit then also joins the accessibility bus as it starts.
    bool screen_reader = false;
};

// The session buses of the desktop-like sessions, each with the accessibility bus launcher
// running on it: one as a desktop has it by default, one with a screen reader switched on.
struct SessionBuses {
    std::string plain;
    std::string screen_reader;
};

// A bare X server without a session bus; a GNOME-like and a KDE-like session, each telling Qt its
// desktop as those desktops do; and the GNOME-like one once more with a screen reader on.
std::vector<Session> desktop_sessions(const SessionBuses& buses);

} // namespace bench
