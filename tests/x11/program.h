// SPDX-License-Identifier: MIT
// The password generator as its user sees it: its windows, its button, its keys.
#pragma once

#include "app.h"
#include "facts.h"
#include "x11_display.h"

#include <memory>
#include <string>
#include <vector>

namespace xkit {

using facts::alarm_title;
using facts::alarms_per_overload;
using facts::button_middle;
using facts::main_height;
using facts::main_title;
using facts::main_width;
using facts::overload_title;
using facts::popup_title;
using facts::response_bound;

class Program {
public:
    // Starts `command` (see App) and waits until its main window is on screen.
    Program(X11Display& x11, const std::vector<std::string>& command, const std::string& directory,
            const std::vector<std::string>& unset = {});

    X11Display& x11() { return x11_; }
    const X11Display& x11() const { return x11_; }
    App& app() { return app_; }
    const App& app() const { return app_; }
    Window main_window() const { return main_; }
    std::string main_title_now() const;

    // Presses "Generate Password": activates the main window, clicks the button once it is on
    // top, or after `bound` presses the space bar instead, as the button has the keyboard focus.
    // Returns true for a click.
    bool press_button(milliseconds bound);
    // Clicks the button where it is, covered or not.
    void click_button();
    // Activates the main window and waits until the window manager has done so.
    void focus_main_window();
    // Control+q in the main window; the exit status within `bound`.
    std::optional<int> quit_with_control_q(milliseconds bound = response_bound);
    // Control+q in the main window; fails unless the program ends with status 0. `when` names
    // the moment in the failure.
    void expect_quit(const std::string& when);
    // Whether standard output holds exactly `lines` lines "GRUX!".
    bool grux_lines(int lines) const;

    // Windows made with `title` since the program started, and of those the ones destroyed.
    int made(const std::string& title) const;
    int destroyed(const std::string& title) const;

private:
    X11Display& x11_;
    App app_;
    Window main_ = None;
};

} // namespace xkit
