// SPDX-License-Identifier: MIT
// The run that privacy_audit.sh traces: presses "Generate Password", each press followed to its
// end, until the program has shown passwords and overloads, then quits it with Control+q.
//   audit_presses COMMAND...     (the desktop is named by $DESKTOP)
// COMMAND runs the program in the process it starts (see process::Child), such as env and strace
// -D. Prints its figures as NAME=VALUE lines: presses, passwords, overloads.
#include "button_presses.h"
#include "check.h"

#include <cstdio>

namespace {

using namespace driver;
using check::expect;

// Two overloads and ten passwords in 400 presses: that there are fewer has a chance below 1e-20.
constexpr int overloads_wanted = 2;
constexpr int passwords_wanted = 10;
constexpr int most_presses = 400;

void run(const std::vector<std::string>& command)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    expect(desktop->lists_windows(), "the desktop", "one that lists the program's windows",
           desktop->name() + ", which does not");
    desktop->start(command, temp_directory.path());
    Presses presses(*desktop);
    int overloads = 0;
    while (overloads < overloads_wanted || presses.presses() - overloads < passwords_wanted) {
        expect(presses.presses() < most_presses, "pressing",
               "2 overloads and 10 passwords in 400 presses",
               std::to_string(overloads) + " overloads in " + std::to_string(presses.presses()));
        presses.press_and_settle();
        overloads = presses.overloads();
    }
    std::printf("presses=%d\npasswords=%d\noverloads=%d\n", presses.presses(),
                presses.presses() - overloads, overloads);
    desktop->keys_in(desktop->main_window(), {"Control_L", "q"});
    const auto status = desktop->app().exit_status(facts::response_bound);
    expect(status == 0, "Control+q", "status 0", process::describe(status));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: audit_presses COMMAND...\n", stderr);
        return 2;
    }
    return check::run_test([&] { run({argv + 1, argv + argc}); });
}
