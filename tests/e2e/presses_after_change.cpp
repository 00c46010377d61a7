// SPDX-License-Identifier: MIT
#include "presses_after_change.h"

#include "check.h"
#include "screen_spans.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace driver {

namespace {

// One press in six overloads: that none of this many does has a chance of about 1e-8.
constexpr int most_presses = 100;

int seen_whole(const std::vector<WindowSeen>& windows)
{
    return int(std::ranges::count_if(
        windows, [](const WindowSeen& window) { return window.on_screen.has_value(); }));
}

} // namespace

void expect_presses_answered(Desktop& desktop, Presses& presses, const DesktopNow& now,
                             const std::string& where, int passwords_wanted)
{
    std::set<WindowId> earlier;
    for (const WindowSeen& window : desktop.windows())
        earlier.insert(window.id);
    const int presses_before = presses.presses();
    const int overloads_before = presses.overloads();
    int passwords = 0;
    int overloads = 0;
    while (presses.presses() - presses_before < most_presses &&
           (overloads == 0 || passwords < passwords_wanted)) {
        presses.press_and_settle();
        overloads = presses.overloads() - overloads_before;
        passwords = presses.presses() - presses_before - overloads;
    }
    check::expect(overloads > 0 && passwords >= passwords_wanted,
                  where + ": " + std::to_string(presses.presses() - presses_before) + " presses",
                  std::to_string(passwords_wanted) + " passwords and an overload",
                  std::to_string(passwords) + " passwords and " + std::to_string(overloads) +
                      " overloads");

    std::vector<WindowSeen> made;
    std::ranges::copy_if(desktop.windows(), std::back_inserter(made),
                         [&](const WindowSeen& window) { return !earlier.contains(window.id); });
    std::vector<WindowSeen> shown_passwords;
    std::ranges::copy_if(titled(made, facts::popup_title), std::back_inserter(shown_passwords),
                         [](const WindowSeen& window) { return window.gone.has_value(); });
    const auto alarms = titled(made, facts::alarm_title);
    check::expect_equal(int(alarms.size()), facts::alarms_per_overload * overloads,
                        where + ": alarm windows made");
    check::expect_equal(desktop.app().output(), grux_lines(presses.overloads()),
                        where + ": standard output");
    if (now.animates) {
        // GNOME Shell fades each window in from the frame the program counts from, and shows a
        // password at full colour, if at all, only as its close animation starts; the screen
        // recorder, set for the desktop at the start, looks for windows whole. What the screen
        // showed is told, not checked.
        std::printf("ok on %s, which fades windows in: %d passwords and %d overloads answered, "
                    "standard output right; seen at full colour %d of %zu passwords, %d of %zu "
                    "alarm windows\n",
                    where.c_str(), passwords, overloads, seen_whole(shown_passwords),
                    shown_passwords.size(), seen_whole(alarms), alarms.size());
        return;
    }
    const auto password_spans =
        times_on_screen(shown_passwords, where + ": password pop-up", facts::popup_delay.count());
    const auto alarm_spans =
        times_on_screen(alarms, where + ": alarm window", facts::alarm_delay.count());
    std::printf("ok on %s: %d passwords and %d overloads on the screen, standard output right; "
                "passwords on screen until closed %s; alarm windows %s\n",
                where.c_str(), passwords, overloads, figures(password_spans).c_str(),
                figures(alarm_spans).c_str());
}

void expect_control_q_ends(Desktop& desktop)
{
    desktop.keys_in(desktop.main_window(), {"Control_L", "q"});
    const auto status = desktop.app().exit_status(facts::response_bound);
    check::expect(status == 0, "Control+q", "status 0", process::describe(status));
    std::puts("ok: Control+q ends the program with status 0");
}

} // namespace driver
