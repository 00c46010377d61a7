// SPDX-License-Identifier: MIT
// The password generator on an X display, started and followed until its main window is on screen.
#pragma once

#include "child_process.h"
#include "facts.h"
#include "x11_display.h"

#include <memory>
#include <string>
#include <vector>

namespace x11 {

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
    // Starts `command` (see process::Child) and waits until its main window is on screen.
    Program(X11Display& x11, const std::vector<std::string>& command, const std::string& directory,
            const std::vector<std::string>& unset = {});

    X11Display& x11() { return x11_; }
    const X11Display& x11() const { return x11_; }
    process::Child& app() { return app_; }
    const process::Child& app() const { return app_; }
    Window main_window() const { return main_; }
    std::string main_title_now() const;

private:
    X11Display& x11_;
    process::Child app_;
    Window main_ = None;
};

} // namespace x11
