// SPDX-License-Identifier: MIT
#include "program.h"

#include "check.h"

namespace x11 {

// Starts the command and waits, for a bounded time, until the window log has its main window on
// screen; the title query then looks up that window.
Program::Program(X11Display& x11, const std::vector<std::string>& command,
                 const std::string& directory, const std::vector<std::string>& unset)
    : x11_(x11), app_(command, directory, unset)
{
    const auto shown = [&] {
        for (const LoggedWindow* top : x11_.window_log().titled(main_title))
            if (top->on_screen)
                main_ = top->window;
        // A program that has exited also ends the wait, so main_ is tested again below.
        return main_ != None || !app_.running();
    };
    check::expect(x11_.wait_until(shown, response_bound) && main_ != None, "start",
                  "the main window on screen",
                  "none; standard error: " + app_.errors().substr(0, 2000));
}

std::string Program::main_title_now() const
{
    // Looked up at each call, not kept from the start; main_ must be in the log.
    return x11_.window_log().find(main_)->title;
}

} // namespace x11
