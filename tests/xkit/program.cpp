// SPDX-License-Identifier: MIT
#include "program.h"

#include "check.h"

#include <algorithm>

namespace xkit {

// Starts a command and drives its main window through the desk's pointer and keyboard. The
// constructor waits for that window and keeps it in main_, which later methods look up again in
// the window log for its present title and width. Output, errors and exit status come from app_.
Program::Program(Desk& desk, const std::vector<std::string>& command, const std::string& directory,
                 const std::vector<std::string>& unset)
    : desk_(desk), app_(command, directory, unset)
{
    const auto shown = [&] {
        for (const Top* top : desk_.watch().titled(main_title))
            if (top->on_screen)
                main_ = top->window;
        // An exited program ends the wait too, hence the second test of main_ below.
        return main_ != None || !app_.running();
    };
    expect(desk_.wait_until(shown, response_bound) && main_ != None, "start",
           "the main window on screen", "none; standard error: " + app_.errors().substr(0, 2000));
}

std::string Program::main_title_now() const
{
    return desk_.watch().find(main_)->title;
}

bool Program::press_button(milliseconds bound)
{
    desk_.activate(main_);
    bool clicked = false;
    desk_.wait_until(
        [&] {
            const Top* main = desk_.watch().find(main_);
            // Assigns, not compares: a refused click is tried again until `bound`, and the last
            // result outlives the wait.
            return clicked = desk_.click_if_on_top(main_, main->width / 2, button_middle);
        },
        bound);
    if (!clicked)
        desk_.keys({"space"});
    return clicked;
}

void Program::click_button()
{
    desk_.point_at(main_, desk_.watch().find(main_)->width / 2, button_middle);
    desk_.click();
}

void Program::focus_main_window()
{
    desk_.activate(main_);
    expect(desk_.wait_until([&] { return desk_.active_window() == main_; }, response_bound),
           "activating the main window", "it active", "another window active");
}

std::optional<int> Program::quit_with_control_q(milliseconds bound)
{
    focus_main_window();
    desk_.keys({"Control_L", "q"});
    return app_.exit_status(bound);
}

void Program::expect_quit(const std::string& when)
{
    // An empty status is unequal to 0, so it fails as well.
    const auto status = quit_with_control_q();
    expect(status == 0, when + ", Control+q", "status 0",
           describe(status) + "; standard error: " + app_.errors().substr(0, 300));
}

bool Program::grux_lines(int lines) const
{
    // The whole output must match: 2 lines means exactly "GRUX!\nGRUX!\n", and 0 means no output.
    std::string expected;
    for (int line = 0; line < lines; ++line)
        expected += "GRUX!\n";
    return app_.output() == expected;
}

int Program::made(const std::string& title) const
{
    // Includes windows already gone, which destroyed() picks from the same list.
    return int(desk_.watch().titled(title).size());
}

int Program::destroyed(const std::string& title) const
{
    const auto tops = desk_.watch().titled(title);
    return int(std::ranges::count_if(tops, [](const Top* top) { return top->gone; }));
}

} // namespace xkit
