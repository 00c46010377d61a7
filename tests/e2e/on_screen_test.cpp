// SPDX-License-Identifier: MIT
// What the screen shows of presses of "Generate Password": every password on the screen with its
// green text, for an instant but no less than its 10 ms; every alarm window of an overload on the
// screen for its 250 ms; and Control+q ending the program with status 0. What the windows and
// standard output show of the overloads is for the generate scenario.
//   on_screen_test PROGRAM     (the desktop is named by $DESKTOP)
#include "button_presses.h"
#include "check.h"
#include "screen_spans.h"
#include "table.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

namespace {

using namespace std::chrono_literals;
using namespace driver;
using check::expect;
using check::expect_equal;

// Two overloads or more in 150 presses: that there are fewer has a chance of about 1e-10.
constexpr int most_presses = 150;
constexpr int overloads_wanted = 2;
constexpr int passwords_wanted = 8;
// A password is on the screen for an instant: no longer than this before the program closes it,
// and nothing of it left this long after.
constexpr long longest_password_ms = 60;
constexpr long longest_trace_ms = 100;

// From each press to when the screen showed what it made: its password, or its overload's last
// alarm window. Presses with neither, or before the backend could tell, are left out.
struct PressFigures {
    std::vector<long> to_password;
    std::vector<long> to_last_alarm;
};

PressFigures press_figures(const std::vector<long>& presses, const std::vector<WindowSeen>& windows)
{
    PressFigures figures;
    for (std::size_t press = 0; press < presses.size(); ++press) {
        const long from = presses[press];
        const long until = press + 1 < presses.size() ? presses[press + 1] : LONG_MAX;
        std::vector<const WindowSeen*> made;
        for (const WindowSeen& window : windows)
            if ((window.title == facts::popup_title || window.title == facts::alarm_title) &&
                window.mapped && *window.mapped >= from && *window.mapped < until)
                made.push_back(&window);
        const auto alarms = std::ranges::count_if(
            made, [](const WindowSeen* window) { return window->title == facts::alarm_title; });
        for (const WindowSeen* window : made) {
            if (!window->on_screen)
                continue;
            if (window->title == facts::popup_title && window->gone && alarms == 0)
                figures.to_password.push_back(*window->on_screen - from);
            if (window->title == facts::alarm_title && alarms == facts::alarms_per_overload &&
                window == made.back())
                figures.to_last_alarm.push_back(*window->on_screen - from);
        }
    }
    return figures;
}

// Each of `passwords` was on the screen no longer than an instant before it was closed, and left
// no trace on it after.
void expect_instants(const std::vector<WindowSeen>& passwords)
{
    int which = 0;
    for (const WindowSeen& password : passwords) {
        const std::string name = "password pop-up " + std::to_string(++which);
        if (!password.on_screen || !password.gone)
            continue;
        const long shown = *password.gone - *password.on_screen;
        expect(shown <= longest_password_ms, name,
               "on the screen for " + std::to_string(longest_password_ms) +
                   " ms or less before it closed",
               std::to_string(shown) + " ms");
        if (password.off_screen)
            expect(*password.off_screen - *password.gone <= longest_trace_ms, name,
                   "gone from the screen " + std::to_string(longest_trace_ms) +
                       " ms or less after it closed",
                   std::to_string(*password.off_screen - *password.gone) + " ms after");
    }
}

// KWin with its effects on animates every window in and out, but the program holds each new
// window back, transparent, until the animation has ended, and asks KWin to leave out the close:
// each window must show whole as long as where nothing animates.
bool animations_hidden(const Desktop& desktop)
{
    return desktop.name() == "kwin-effects";
}

// `windows` as on the screen from when it first showed each whole.
std::vector<WindowSeen> from_whole(std::vector<WindowSeen> windows)
{
    for (WindowSeen& window : windows)
        window.on_screen = window.whole_on_screen;
    return windows;
}

// Every closed window that the screen showed has been seen gone from it.
bool faded_out(const std::vector<WindowSeen>& windows)
{
    return std::ranges::all_of(windows, [](const WindowSeen& window) {
        return !window.gone || !window.on_screen || window.off_screen;
    });
}

// One run's figure NAME for docs/benchmarks.md, as the table's summary of `spans`, the figure
// named "On DESKTOP: NAME"; none where there are no spans.
void print_figure(const Desktop& desktop, const std::string& name, std::vector<long> spans)
{
    if (spans.empty())
        return;
    std::ranges::sort(spans);
    bench::print_summary("On " + desktop.name() + ": " + name, "ms", 0,
                         double(spans[(spans.size() - 1) / 2]), double(spans.front()),
                         double(spans.back()), spans.size());
}

// How long each of `windows` was seen on the screen, to the first look that no longer saw it.
std::vector<long> times_seen(const std::vector<WindowSeen>& windows)
{
    std::vector<long> spans;
    for (const WindowSeen& window : windows)
        if (window.on_screen && window.off_screen)
            spans.push_back(*window.off_screen - *window.on_screen);
    return spans;
}

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    desktop->start({program}, temp_directory.path());
    if (!desktop->lists_windows()) {
        press_without_windows(*desktop, overloads_wanted,
                              "the windows and what the screen showed of them");
        return;
    }
    Presses presses(*desktop);
    const bool fades = desktop->animates();

    int overloads = 0;
    while (presses.presses() < most_presses &&
           (overloads < overloads_wanted || presses.presses() - overloads < passwords_wanted)) {
        presses.press_and_settle();
        overloads = presses.overloads();
        // Closed windows fade out: what is left of them must not be taken for the next pop-up.
        if (fades)
            desktop->wait_until([&] { return faded_out(desktop->windows()); }, 1s);
    }
    expect(overloads >= overloads_wanted,
           "overloads in " + std::to_string(presses.presses()) + " presses",
           std::to_string(overloads_wanted) + " or more", std::to_string(overloads));

    const auto windows = desktop->windows();
    const auto popups = titled(windows, facts::popup_title);
    const auto alarms = titled(windows, facts::alarm_title);
    std::vector<WindowSeen> passwords;
    std::ranges::copy_if(popups, std::back_inserter(passwords),
                         [](const WindowSeen& popup) { return popup.gone.has_value(); });
    std::printf("ok on %s: %d presses, %zu passwords, %d overloads of %d alarm windows\n",
                desktop->name().c_str(), presses.presses(), passwords.size(), overloads,
                facts::alarms_per_overload);

    if (desktop->sees_screen()) {
        // Where windows fade in, the first frame that the program counts from can show a pop-up
        // at no opacity at all: that it was visible is checked, and for how long is told below.
        // Where the program hides the animations, each window counts from when it was whole.
        const bool strict = !fades || animations_hidden(*desktop);
        const auto from_first = [&](const std::vector<WindowSeen>& seen) {
            return fades && strict ? from_whole(seen) : seen;
        };
        const auto checked_passwords = from_first(passwords);
        const auto checked_alarms = from_first(alarms);
        const auto password_spans =
            times_on_screen(checked_passwords, "password pop-up",
                            strict ? std::optional(facts::popup_delay.count()) : std::nullopt);
        const auto alarm_spans =
            times_on_screen(checked_alarms, "alarm window", facts::alarm_delay.count());
        // Where windows fade, how long a password shows is the desktop's animation.
        if (strict)
            expect_instants(checked_passwords);
        std::printf("ok: every password on the screen%s, every alarm window on the screen\n",
                    strict ? " with its green text" : ", fading in at least");
        print_figure(*desktop, "passwords on screen until closed", password_spans);
        print_figure(*desktop, "passwords on screen until seen gone",
                     times_seen(checked_passwords));
        print_figure(*desktop, "alarm windows on screen until closed", alarm_spans);
        // Where windows fade in, the program may close a pop-up before it is ever whole: on the
        // screen above means its first frame, so how many were also seen whole is told apart.
        if (!strict) {
            const int whole = int(std::ranges::count_if(passwords, [](const WindowSeen& password) {
                return password.whole_on_screen.has_value();
            }));
            const auto long_enough = std::ranges::count_if(
                password_spans, [](long span) { return span >= facts::popup_delay.count(); });
            std::printf("figures on %s, which fades windows in: passwords seen at full colour %d, "
                        "only fading in %zu; visible %lld ms or more before closed %td of %zu; "
                        "visible from the first frame until closed %s, until seen gone %s\n",
                        desktop->name().c_str(), whole, passwords.size() - std::size_t(whole),
                        static_cast<long long>(facts::popup_delay.count()), long_enough,
                        passwords.size(), figures(password_spans).c_str(),
                        figures(times_seen(passwords)).c_str());
        }
        const PressFigures from_presses =
            press_figures(desktop->press_times(), from_first(windows));
        print_figure(*desktop, "press to password on screen", from_presses.to_password);
        print_figure(*desktop, "overload press to last alarm window on screen",
                     from_presses.to_last_alarm);
    } else {
        std::printf("skipped on %s: what the screen showed, which this desktop does not tell\n",
                    desktop->name().c_str());
    }

    desktop->keys_in(desktop->main_window(), {"Control_L", "q"});
    const auto status = desktop->app().exit_status(facts::response_bound);
    expect(status == 0, "Control+q", "status 0", process::describe(status));
    std::puts("ok: Control+q ends the program with status 0");
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test_of(argc, argv, run);
}
