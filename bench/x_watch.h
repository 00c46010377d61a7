// SPDX-License-Identifier: MIT
// A separate X client beside the program: it sees top-level windows come and go, presses a pointer
// button as a person would and reads back what the server shows.
#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// One mapping of a top-level window: when the server mapped it and, once it has, when it was
// unmapped or destroyed, whichever came first.
struct Shown {
    Window id;
    std::string title;
    Clock::time_point mapped;
    std::optional<Clock::time_point> gone;
};

class XWatch {
public:
    XWatch(); // on $DISPLAY
    ~XWatch();
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    // Handles window events until `done` holds, asking it after each batch of events and at least
    // every `recheck`; false once `deadline` has passed without it.
    bool wait_until(const std::function<bool()>& done, Clock::time_point deadline,
                    Clock::duration recheck = std::chrono::milliseconds(100));

    // Every mapping seen since the last forget(), in the order of mapping.
    const std::vector<Shown>& shown() const { return shown_; }
    void forget();

    // The first mapping from index `from` on whose window bears `title`.
    std::optional<std::size_t> find(const std::string& title, std::size_t from = 0) const;

    // Whether the area shows both `ink` and `paper` pixels (0xRRGGBB on the 24-bit screen): text
    // drawn onto its background, as opposed to a window not painted yet.
    bool shows_text(Window window, int x, int y, int width, int height, unsigned long ink,
                    unsigned long paper);

    // Puts the pointer on (x, y) of `window`.
    void point_at(Window window, int x, int y);

    // Puts the pointer in the far corner of the screen, away from every window the bench opens,
    // so that none of them sees it enter or leave.
    void park_pointer();

    // Presses and releases pointer button 1 where the pointer is; returns when the press was sent.
    Clock::time_point click();

    // Asks `window` to close, as a window manager's close control does.
    void request_close(Window window);

private:
    void drain();
    void handle(const XEvent& event, Clock::time_point when);
    std::string title_of(Window window);

    Display* display_;
    Window root_;
    Atom net_wm_name_;
    Atom wm_protocols_;
    Atom wm_delete_window_;
    std::vector<Shown> shown_;
    std::unordered_map<Window, std::size_t> latest_;
};

} // namespace bench
