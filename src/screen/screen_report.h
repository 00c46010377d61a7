// SPDX-License-Identifier: MIT
// How one kind of display tells that the screen shows a window: the part of OnScreen that differs
// from one display to another.
#pragma once

class QWidget;

namespace screen {

class ScreenReport {
public:
    virtual ~ScreenReport() = default;
    // `window` has its native window but is not shown yet.
    virtual void about_to_show(QWidget&) {}
    // Whether what the window paints can reach the screen, and it has been painted since: called
    // between events once Qt takes the window for exposed.
    virtual bool viewable() { return true; }
    // `window` is exposed and painted, its drawing handed to the window system.
    virtual void drawn(QWidget& window) = 0;
    // May ask for more of the display while it waits; called between events.
    virtual bool shown() = 0;
};

} // namespace screen
