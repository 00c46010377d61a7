// SPDX-License-Identifier: MIT
// When a Wayland compositor has put a window's drawn content on the screen, as its
// presentation-time reports tell. The Wayland client code lives here alone.
#pragma once

#include <memory>

class QWindow;

namespace screen {

class WaylandPresentation {
public:
    // The compositor's reports, or null where it gives none.
    static std::unique_ptr<WaylandPresentation> offered();
    ~WaylandPresentation();
    WaylandPresentation(const WaylandPresentation&) = delete;
    WaylandPresentation& operator=(const WaylandPresentation&) = delete;

    // Asks when the screen shows what `window` has drawn so far. Events must be handled for the
    // answer to come.
    void watch(QWindow& window);
    // Whether the screen has shown it, or the window has no surface left to show.
    bool presented() const;

    class Connection;

private:
    explicit WaylandPresentation(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

} // namespace screen
