// SPDX-License-Identifier: MIT
// The compositor killed in the middle of an overload, as when it crashes: the program lives on,
// the overload runs to its end with every alarm window shown, the next presses are answered with
// every window on the now uncomposited screen, and Control+q ends the program with status 0.
//   compositor_killed_test PROGRAM   (on x11_desktop.sh picom with DESKTOP_CHANGES=1)
#include "check.h"
#include "presses_after_change.h"
#include "screen_spans.h"

#include <cstdio>

namespace {

using namespace std::chrono_literals;
using namespace driver;

// An overload on picom lasts a second or more, and the kill lands within a tenth of one; where
// an overload still ended first, picom is started again and the next one tried.
constexpr int attempts = 5;
// Without a compositor's answers each window may wait its second for the screen.
constexpr milliseconds overload_bound = 60s;
constexpr int passwords_wanted = 3;

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    desktop->start({program}, temp_directory.path());
    Presses presses(*desktop);

    bool during_overload = false;
    DesktopNow now;
    int attempt = 0;
    int shown_before_kill = 0;
    while (attempt < attempts && !during_overload) {
        if (attempt++ > 0)
            change_desktop("picom");
        const int alarms_before = int(titled(desktop->windows(), facts::alarm_title).size());
        presses.press_until_flashing();
        now = change_desktop("compositor-killed");
        shown_before_kill = shown(titled(desktop->windows(), facts::alarm_title)) - alarms_before;
        during_overload = !presses.settled();
    }
    check::expect(during_overload, "the compositor killed", "during an overload",
                  "after it, " + std::to_string(attempts) + " times");
    presses.alive();
    check::expect(desktop->wait_until([&] { return presses.settled(); }, overload_bound),
                  "the overload under way as the compositor was killed", "its end",
                  presses.tally());
    const auto alarms = titled(desktop->windows(), facts::alarm_title);
    const auto spans = times_on_screen(alarms, "alarm window", facts::alarm_delay.count());
    std::printf("ok: the compositor killed during an overload, at try %d, once %d of its alarm "
                "windows had shown; the overload ended with every alarm window on the screen: "
                "%s\n",
                attempt, shown_before_kill, figures(spans).c_str());

    expect_presses_answered(*desktop, presses, now, "openbox after picom was killed",
                            passwords_wanted);

    expect_control_q_ends(*desktop);
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test_of(argc, argv, run);
}
