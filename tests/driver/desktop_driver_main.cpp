// SPDX-License-Identifier: MIT
// Works the real program as a person would and checks what its windows, its standard output and
// its exit status show, on a desktop of tests/desktops that lists the program's windows:
//   desktop-driver SCENARIO COMMAND...
// COMMAND starts the program. SCENARIO is one of:
//   presses                  presses one at a time until passwords and overloads were shown
//   window-class             the main window's class, then Control+q
// Prints its figures as NAME=VALUE lines; exits 1 with the reason on standard error on a fault.
#include "button_presses.h"
#include "check.h"
#include "desktop.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using check::expect;
using namespace driver;

// Two overloads or more and ten passwords: that 400 presses give fewer has a chance below 1e-20.
constexpr int most_presses = 400;
constexpr int overloads_wanted = 2;
constexpr int passwords_wanted = 10;

void expect_quit(Desktop& desktop)
{
    desktop.keys_in(desktop.main_window(), {"Control_L", "q"});
    const auto status = desktop.app().exit_status(facts::response_bound);
    expect(status == 0, "at the end, Control+q", "status 0",
           process::describe(status) +
               "; standard error: " + desktop.app().errors().substr(0, 300));
}

void presses(Desktop& desktop)
{
    Presses presses(desktop);
    int overloads = 0;
    while (overloads < overloads_wanted || presses.presses() - overloads < passwords_wanted) {
        expect(presses.presses() < most_presses, "pressing",
               "2 overloads and 10 passwords in 400 presses",
               std::to_string(overloads) + " and " + std::to_string(presses.presses() - overloads));
        presses.press_and_settle();
        overloads = presses.overloads();
    }
    std::printf("presses=%d\npasswords=%d\noverloads=%d\n", presses.presses(),
                presses.presses() - overloads, overloads);
    expect_quit(desktop);
}

void window_class(Desktop& desktop)
{
    const auto name = desktop.window_class(desktop.main_window());
    expect(name.has_value(), "the main window", "a window class", "none");
    std::printf("window_class=%s\n", name->c_str());
    expect_quit(desktop);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: desktop-driver SCENARIO COMMAND...\n", stderr);
        return 2;
    }
    const std::string scenario = argv[1];
    const std::vector<std::string> command(argv + 2, argv + argc);
    const process::TempDirectory temp_directory;
    return check::run_test([&] {
        const auto desktop = open_desktop();
        expect(desktop->lists_windows(), "the desktop " + desktop->name(),
               "one that lists the program's windows", "none listed");
        desktop->start(command, temp_directory.path());
        if (scenario == "presses")
            presses(*desktop);
        else if (scenario == "window-class")
            window_class(*desktop);
        else
            throw check::Failure("unknown scenario " + scenario);
    });
}
