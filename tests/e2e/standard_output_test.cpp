// SPDX-License-Identifier: MIT
// The real program without a usable standard output: an overload writes its line to nowhere, and
// the program goes on as if nothing were amiss, until Control+q ends it with status 0.
//   standard_output_test PROGRAM     (the desktop is named by $DESKTOP)
#include "button_presses.h"
#include "check.h"

#include <cstdio>

namespace {

using namespace std::chrono_literals;
using namespace driver;
using check::expect;
using check::expect_equal;

constexpr milliseconds settle_bound = 60s;

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    // The overload is followed to its end through the program's windows.
    expect(desktop->lists_windows(), "the desktop", "one that lists the program's windows",
           desktop->name());
    // A name, then how standard output is handed over. A pipe whose reader has gone answers a
    // write with SIGPIPE; a closed descriptor 1 would go to the next file the program opens.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"closed", R"(exec "$0" >&-)"},
        {"a pipe nobody reads any more", R"(exec "$0" > >(:))"},
    };
    for (const auto& [name, redirect] : cases) {
        const std::string when = "stdout " + name;
        desktop->start({"bash", "-c", redirect, program}, temp_directory.path());
        Presses presses(*desktop);
        presses.press_until_flashing();
        // The tally once the wait is over, not before it.
        const bool ended = desktop->wait_until([&] { return presses.settled(); }, settle_bound);
        expect(ended, when + ", the overload", "its end", presses.tally());
        desktop->keys_in(desktop->main_window(), {"Control_L", "q"});
        const auto status = desktop->app().exit_status(facts::response_bound);
        expect(status == 0, when + ", Control+q", "status 0", process::describe(status));
        expect_equal(desktop->app().errors(), std::string(), when + ", standard error");
        std::printf("ok: stdout %s (%d presses)\n", name.c_str(), presses.presses());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test_of(argc, argv, run);
}
