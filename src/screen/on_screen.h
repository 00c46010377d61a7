// SPDX-License-Identifier: MIT
// When the screen shows a window that the program has just drawn. Without a compositor the X
// server's drawing is the screen; a compositor, X11 or Wayland, puts a window on the screen a
// frame or more later. The program learns that from the display's own reports, never by reading
// the screen's pixels.
#pragma once

#include <memory>

class QWidget;

namespace screen {

class ScreenReport;

class OnScreen {
public:
    // Made for `window` before it is shown, so that no report of the display is missed.
    explicit OnScreen(QWidget& window);
    ~OnScreen();
    OnScreen(const OnScreen&) = delete;
    OnScreen& operator=(const OnScreen&) = delete;

    // Once Qt takes the window for exposed: whether what it painted can reach the screen. Events
    // must be handled for this to change.
    bool viewable();
    // The window is drawn: exposed, painted, and its drawing handed to the window system. From now
    // on, shown() tells whether the screen shows it; events must be handled for that to change.
    void drawn();
    bool shown();

private:
    QWidget& window_;
    std::unique_ptr<ScreenReport> report_;
};

} // namespace screen
