// SPDX-License-Identifier: MIT
// When the screen shows a window that the program has just drawn. Without a compositor the X
// server's drawing is the screen; a compositor, X11 or Wayland, puts a window on the screen a
// frame or more later. The program learns that from the display's own reports, never by reading
// the screen's pixels.
#pragma once

#include <QObject>
#include <memory>

class QWidget;

namespace shell {

class OnScreen {
public:
    // Made before the window is shown, so that no report of the display is missed.
    OnScreen();
    ~OnScreen();
    OnScreen(const OnScreen&) = delete;
    OnScreen& operator=(const OnScreen&) = delete;

    // `window` is drawn: exposed, painted, and its drawing handled by the window system. From now
    // on, shown() tells whether the screen shows it. Events must be handled for that to change.
    void drawn(QWidget& window);
    bool shown() const;

    class Report;

private:
    std::unique_ptr<Report> report_;
};

} // namespace shell
