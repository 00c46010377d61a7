// SPDX-License-Identifier: MIT
// The desk a person sits at: watches the program's windows on the X display and works them as a
// person would, with the pointer, the keyboard and the window manager's controls.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline const std::string alarm_title = "GRUX!";
inline const std::string popup_title = "Your Password";
inline constexpr int alarms_per_overload = 30;

class Desk {
public:
    // `main_window` is the program's main window; `app_stdout` the file its standard output goes
    // to.
    Desk(Window main_window, std::string app_stdout);
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // Handles the display's events for `span`.
    void pump(milliseconds span);
    // Handles events until `done` holds (true) or `bound` has passed (false). `done` is tested
    // only after a round trip, never on events older than the call.
    bool wait_until(const std::function<bool()>& done, milliseconds bound);
    // A round trip: every event the server made before now has been handled.
    void sync();

    // Windows ever titled "GRUX!" or "Your Password" since the desk was set up.
    int alarms_opened() const { return alarms_opened_; }
    int popups_opened() const { return int(popups_.size()); }
    // The `n`th "Your Password" window opened since the desk was set up, counted from 0.
    Window popup(int n) const { return popups_.at(std::size_t(n)); }
    // Windows titled `title`, whether on screen yet or not.
    std::vector<Window> titled(const std::string& title) const;
    // Mapped windows titled `title`.
    std::vector<Window> shown(const std::string& title) const;
    // Mapped windows titled `title` that have been on screen for at least `age`.
    std::vector<Window> shown_for(const std::string& title, milliseconds age) const;
    // True when no alarm window has been opened, shown or closed for `span`.
    bool calm_for(milliseconds span) const;
    // Viewable windows titled `title`, found by walking the window tree now rather than from
    // events.
    int viewable_now(const std::string& title) const;
    bool exists(Window window) const { return windows_.contains(window); }
    Window main_window() const { return main_; }
    std::string main_title() const { return windows_.at(main_).title; }
    // Lines the program has written to its standard output so far.
    int output_lines() const;

    // Presses "Generate Password": asks the window manager to activate the main window, clicks the
    // button once it is on top there, or within `bound` presses the space bar instead, as the
    // button has the keyboard focus. Returns true for a click.
    bool press_button(milliseconds bound);
    // Presses the keys of `chord` in order and releases them in reverse.
    void keys(const std::vector<std::string>& chord);
    // The window manager's close control, as on the window's title bar.
    void close(Window window);
    // The window manager resizes the main window, as the user dragging its border.
    void resize_main(int width, int height);

private:
    struct Tracked {
        std::string title;
        bool mapped = false;
        Clock::time_point mapped_at;
        bool counted = false;
    };

    void handle(const XEvent& event);
    void track(Window window);
    void retitle(Window window);
    void send_to_window_manager(Window window, const char* message, long a, long b, long c, long d,
                                long e);
    XPoint button_on_screen() const;
    Window frame_of(Window window) const;
    int viewable_below(Window window, const std::string& title, int depth) const;
    bool button_on_top() const;
    bool click_button_if_on_top();

    Display* display_;
    Window root_;
    Window main_;
    std::string app_stdout_;
    std::map<Window, Tracked> windows_;
    int alarms_opened_ = 0;
    Clock::time_point last_alarm_change_ = Clock::now();
    std::vector<Window> popups_;
};
