// SPDX-License-Identifier: MIT
// A connection to the X display for tests: the log of its top-level windows, the pointer and the
// keyboard through XTest, requests to the window manager, and the pixels windows show.
#pragma once

#include "image.h"
#include "window_log.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace x11 {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class X11Display {
public:
    X11Display(); // on $DISPLAY
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    WindowLog& window_log() { return window_log_; }
    const WindowLog& window_log() const { return window_log_; }

    // Takes in every change up to now, then until `done` holds (true) or `bound` has passed
    // (false). `done` is never asked about changes older than the call.
    bool wait_until(const std::function<bool()>& done, milliseconds bound);
    // The same, asking `done` at least every `recheck`.
    bool wait_until(const std::function<bool()>& done, milliseconds bound, milliseconds recheck);
    // Takes in changes for `span`.
    void pause(milliseconds span);

    // Moves the pointer to (x, y) of `window`, or to the screen's far corner, away from everything.
    void point_at(Window window, int x, int y);
    void park_pointer();
    // Presses and releases pointer button 1 where the pointer is.
    void click();
    // Clicks (x, y) of `window` if no other window covers it and, under mutter, the screen shows
    // there what the window draws: false, and no click, if not. mutter, under GNOME Shell too,
    // still draws a window closed as it fades it out and drops a click on it; elsewhere the X
    // server gives the click to the window on top, whatever a compositor still shows. With the
    // server grabbed nothing can be mapped over it between look and click.
    bool click_if_on_top(Window window, int x, int y);
    // Presses the keys named in `chord` (key symbols such as "Control_L", "q") in order and
    // releases them in reverse.
    void keys(const std::vector<std::string>& chord);
    // Presses `chord` as keys() does if `window` has the keyboard focus, or after giving it the
    // focus where `take_focus`, and returns whether it did. With the server grabbed no other
    // client can move the focus between look and keys.
    bool keys_if_focused(Window window, const std::vector<std::string>& chord, bool take_focus);

    // Asks the window manager, on the user's behalf, to close, activate or resize `window`.
    void close(Window window);
    void activate(Window window);
    // Keeps `window` above the others, as the window manager's "always on top".
    void keep_above(Window window);
    void resize(Window window, int width, int height);
    // The WM_DELETE_WINDOW message a window manager sends for its close control, sent straight to
    // the window's client: it does not wait behind a window manager busy placing windows.
    void delete_window(Window window);
    // The class of `window` (the second string of WM_CLASS) that docks match to launchers.
    std::string window_class(Window window) const;
    // The window the window manager marks active.
    Window active_window() const;

    // What `window` shows, all of it or the area from (x, y) of that size; empty if it is gone.
    image::Image capture(Window window) const;
    image::Image capture(Window window, int x, int y, int width, int height) const;
    // What the screen shows over `window`, read from the root window, where a compositor draws
    // it; empty if it is gone or off the screen.
    image::Image screen_over(Window window) const;
    // Where `window` shows exactly the colour 0xRRGGBB, top band first.
    std::vector<image::Band> bands(Window window, unsigned long rgb) const;
    // Viewable windows titled `title`, found by walking the window tree now, not from the window
    // log.
    int viewable_now(const std::string& title) const;

private:
    void send_to_window_manager(Window window, const char* message, std::vector<long> data);
    void fake_keys(const std::vector<std::string>& chord);
    Window frame_of(Window window) const;
    // The window that the root window's property `name` names, or None.
    Window root_window_property(const char* name) const;
    int viewable_below(Window window, const std::string& title) const;
    // Whether the screen shows around (x, y) of `window`, at (screen_x, screen_y) of the root,
    // what the window draws there.
    bool screen_shows(Window window, int x, int y, int screen_x, int screen_y) const;
    // Whether the window manager is mutter, alone or in GNOME Shell, whose compositor takes a
    // click as what it draws there: asked at each click, as the window manager may be replaced.
    bool compositor_takes_clicks() const;
    // Whether `window` is a window manager's frame drawn by a client of its own.
    bool is_frame(Window window) const;

    Display* display_;
    Window root_;
    WindowLog window_log_;
};

} // namespace x11
