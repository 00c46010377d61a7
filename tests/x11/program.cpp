// SPDX-License-Identifier: MIT
#include "program.h"

#include "check.h"

#include <algorithm>

namespace xkit {

Program::Program(X11Display& x11, const std::vector<std::string>& command,
                 const std::string& directory, const std::vector<std::string>& unset)
    : x11_(x11), app_(command, directory, unset)
{
    const auto shown = [&] {
        for (const LoggedWindow* top : x11_.window_log().titled(main_title))
            if (top->on_screen)
                main_ = top->window;
        return main_ != None || !app_.running();
    };
    expect(x11_.wait_until(shown, response_bound) && main_ != None, "start",
           "the main window on screen", "none; standard error: " + app_.errors().substr(0, 2000));
}

std::string Program::main_title_now() const
{
    return x11_.window_log().find(main_)->title;
}

bool Program::press_button(milliseconds bound)
{
    x11_.activate(main_);
    bool clicked = false;
    x11_.wait_until(
        [&] {
            const LoggedWindow* main = x11_.window_log().find(main_);
            return clicked = x11_.click_if_on_top(main_, main->width / 2, button_middle);
        },
        bound);
    if (!clicked)
        x11_.keys({"space"});
    return clicked;
}

void Program::click_button()
{
    x11_.point_at(main_, x11_.window_log().find(main_)->width / 2, button_middle);
    x11_.click();
}

void Program::focus_main_window()
{
    x11_.activate(main_);
    expect(x11_.wait_until([&] { return x11_.active_window() == main_; }, response_bound),
           "activating the main window", "it active", "another window active");
}

std::optional<int> Program::quit_with_control_q(milliseconds bound)
{
    focus_main_window();
    x11_.keys({"Control_L", "q"});
    return app_.exit_status(bound);
}

void Program::expect_quit(const std::string& when)
{
    const auto status = quit_with_control_q();
    expect(status == 0, when + ", Control+q", "status 0",
           describe(status) + "; standard error: " + app_.errors().substr(0, 300));
}

bool Program::grux_lines(int lines) const
{
    std::string expected;
    for (int line = 0; line < lines; ++line)
        expected += "GRUX!\n";
    return app_.output() == expected;
}

int Program::made(const std::string& title) const
{
    return int(x11_.window_log().titled(title).size());
}

int Program::destroyed(const std::string& title) const
{
    const auto tops = x11_.window_log().titled(title);
    return int(std::ranges::count_if(tops, [](const LoggedWindow* top) { return top->gone; }));
}

} // namespace xkit
