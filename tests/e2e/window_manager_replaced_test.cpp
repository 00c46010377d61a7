// SPDX-License-Identifier: MIT
// The window manager replaced while the program runs, as a user who tries another desktop does,
// by each of WINDOW_MANAGER (desktops of x11_desktop.sh) in turn: after each change the presses
// of "Generate Password" are answered, every password and every alarm window is on the screen,
// and standard output holds a "GRUX!" line per overload. Then Control+q ends the program with
// status 0.
//   window_manager_replaced_test PROGRAM WINDOW_MANAGER...   (on a desktop of x11_desktop.sh
//                                                             with DESKTOP_CHANGES=1)
#include "check.h"
#include "presses_after_change.h"

#include <cstdio>

namespace {

using namespace driver;

constexpr int passwords_wanted = 2;

void run(const std::string& program, const std::vector<std::string>& window_managers)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    desktop->start({program}, temp_directory.path());
    Presses presses(*desktop);
    expect_presses_answered(*desktop, presses, desktop_at_start(), desktop->name(),
                            passwords_wanted);
    std::string before = desktop->name();
    for (const std::string& window_manager : window_managers) {
        const DesktopNow now = change_desktop(window_manager);
        expect_presses_answered(*desktop, presses, now, window_manager + " after " + before,
                                passwords_wanted);
        before = window_manager;
    }

    expect_control_q_ends(*desktop);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM WINDOW_MANAGER...\n", argv[0]);
        return 2;
    }
    return check::run_test([&] { run(argv[1], {argv + 2, argv + argc}); });
}
