// SPDX-License-Identifier: MIT
// Presses of "Generate Password" as a person at the desktop sees them: pop-ups that show and close
// themselves, overloads with their title, banners, "GRUX!" lines and 30 alarm windows, and the
// empty pop-ups they leave, which do not take the quit key, which the user may close, and which
// closing the main window takes along.
//   generate_test PROGRAM     (the desktop is named by $DESKTOP)
#include "button_presses.h"
#include "check.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::chrono_literals;
using namespace driver;
using check::expect;
using check::expect_equal;

// Three overloads or more, and a password, in 150 presses: that there are fewer overloads has a
// chance below 1e-9.
constexpr int most_presses = 150;
constexpr int overloads_wanted = 3;

// What `overloads` overloads leave, and nothing else: the title, as many banners of red words on
// #111111 under the button, and as many lines "GRUX!" on standard output, which never shows a
// password.
bool after(Desktop& desktop, int overloads)
{
    const WindowId main = desktop.main_window();
    if (desktop.main_title() != (overloads == 0 ? facts::main_title : facts::overload_title) ||
        desktop.app().output() != grux_lines(overloads))
        return false;
    const auto red = desktop.bands(main, facts::banner_text);
    if (int(red.size()) != overloads)
        return false;
    if (overloads == 0)
        return true;
    const auto white = desktop.bands(main, facts::heading_colour);
    const auto backgrounds = desktop.bands(main, facts::banner_background);
    return white.size() == 2 && std::ranges::all_of(red, [&](const Band& band) {
               return band.top > white[1].bottom + 5 && encloses(backgrounds, band);
           });
}

void expect_shown_at(const std::vector<WindowSeen>& windows, int width, int height)
{
    for (const WindowSeen& window : windows)
        expect(window.mapped && window.width == width && window.height == height,
               "a window '" + window.title + "'",
               "shown at " + std::to_string(width) + "x" + std::to_string(height),
               (window.mapped ? "shown at " : "never shown, ") + std::to_string(window.width) +
                   "x" + std::to_string(window.height));
}

// From mapped to closed, least first, of each of `windows` that closed.
std::vector<long> lifetimes(const std::vector<WindowSeen>& windows)
{
    std::vector<long> spans;
    for (const WindowSeen& window : windows)
        if (window.mapped && window.gone)
            spans.push_back(*window.gone - *window.mapped);
    std::ranges::sort(spans);
    return spans;
}

// Each window closes a set time after it was drawn, so never sooner after it was mapped: 250 ms
// for an alarm window, 10 ms for a pop-up, give or take the server clock's millisecond, which
// only an X server's record tells (`to_the_millisecond`). Which of the two delays the pop-ups
// have, their medians tell on every desktop, in no way a bound on speed: both include the wait
// for the screen, which a compositor on a busy machine makes long, and any lateness in reading
// the desktop's events.
void expect_lifetimes(const std::vector<long>& popups, const std::vector<long>& alarms,
                      bool to_the_millisecond)
{
    if (to_the_millisecond) {
        expect(alarms.front() >= facts::alarm_delay.count() - 1, "alarm windows",
               "none closed under 249 ms", figures(alarms));
        expect(popups.front() >= facts::popup_delay.count() - 1, "password pop-ups",
               "none closed under 9 ms", figures(popups));
    }
    const long half_the_difference = (facts::alarm_delay - facts::popup_delay).count() / 2;
    expect(popups[(popups.size() - 1) / 2] + half_the_difference < alarms[(alarms.size() - 1) / 2],
           "password pop-ups",
           "a median " + std::to_string(half_the_difference) +
               " ms or more under the alarm windows' " + figures(alarms),
           figures(popups));
    std::puts(to_the_millisecond
                  ? "ok: alarm windows close after 250 ms, password pop-ups after 10 ms"
                  : "ok: password pop-ups close far sooner than alarm windows");
}

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    desktop->start({program}, temp_directory.path());
    if (!desktop->lists_windows()) {
        press_without_windows(
            *desktop, overloads_wanted,
            "the windows, the title, the banners, the pop-ups left open and closing windows");
        return;
    }
    Presses presses(*desktop);
    expect(desktop->wait_until([&] { return after(*desktop, 0); }, 10s), "at start",
           "the main window as built", "otherwise");

    // Presses until there have been three overloads and a press without one.
    int overloads = 0;
    while (presses.presses() < most_presses &&
           (overloads < overloads_wanted || presses.presses() == overloads)) {
        presses.press_and_settle();
        overloads = presses.overloads();
        expect(desktop->wait_until([&] { return after(*desktop, overloads); }, 10s),
               "after press " + std::to_string(presses.presses()),
               std::to_string(overloads) + " overloads' title, banners and standard output",
               "title '" + desktop->main_title() + "', red bands " +
                   text(desktop->bands(desktop->main_window(), facts::banner_text)) + " on " +
                   text(desktop->bands(desktop->main_window(), facts::banner_background)) +
                   " under white " +
                   text(desktop->bands(desktop->main_window(), facts::heading_colour)) +
                   ", standard output '" + desktop->app().output() + "'");
    }
    expect(overloads >= overloads_wanted,
           "overloads in " + std::to_string(presses.presses()) + " presses",
           std::to_string(overloads_wanted) + " or more", std::to_string(overloads));
    std::printf("ok on %s: %d presses, %d overloads: title, banners and stdout as they should be\n",
                desktop->name().c_str(), presses.presses(), overloads);

    const auto windows = desktop->windows();
    const auto popups = titled(windows, facts::popup_title);
    const auto alarms = titled(windows, facts::alarm_title);
    expect_equal(int(popups.size()), presses.presses(), "pop-ups made");
    expect_shown_at(popups, facts::popup_width, facts::popup_height);
    expect_equal(int(alarms.size()), facts::alarms_per_overload * overloads, "alarm windows made");
    expect_shown_at(alarms, facts::alarm_width, facts::alarm_height);
    std::puts("ok: every pop-up shown at 360x140, 30 alarm windows at 420x260 per overload");
    std::printf("figures on %s: password pop-ups mapped until closed %s; alarm windows %s\n",
                desktop->name().c_str(), figures(lifetimes(popups)).c_str(),
                figures(lifetimes(alarms)).c_str());
    if (desktop->records_requests()) {
        // The program waits up to a second for the window manager to map each window before its
        // timer starts. Had one taken that long, the record could not tell that from a program
        // that did not wait: its time of the request is not the program's start of the wait.
        expect(desktop->made_one_after_another(facts::alarm_title), "alarm windows",
               "each made once the one before had been mapped", "one made before");
        std::puts("ok: alarm windows shown in turn");
    } else {
        std::printf("skipped on %s: when each window was made, and its lifetime to the "
                    "millisecond, which the X server tells and this desktop's events, read late, "
                    "do not\n",
                    desktop->name().c_str());
    }
    expect_lifetimes(lifetimes(popups), lifetimes(alarms), desktop->records_requests());

    // What is left open is the main window, retitled, and the overloads' pop-ups, empty: the
    // pop-ups' background everywhere, no green password.
    std::vector<WindowId> left_open;
    for (const WindowSeen& popup : popups)
        if (!popup.gone)
            left_open.push_back(popup.id);
    std::string open_titles;
    for (const WindowSeen& window : windows)
        if (window.mapped && !window.gone && !window.title.empty())
            open_titles += "'" + window.title + "' ";
    std::string expected_titles = "'" + facts::overload_title + "' ";
    for (int popup = 0; popup < overloads; ++popup)
        expected_titles += "'" + facts::popup_title + "' ";
    expect_equal(open_titles, expected_titles, "windows left open");
    const Band whole{0, facts::popup_height - 1, 0, facts::popup_width - 1};
    for (const WindowId popup : left_open) {
        desktop->focus(popup);
        expect(desktop->wait_until(
                   [&] {
                       return desktop->bands(popup, facts::popup_background) ==
                                  std::vector<Band>{whole} &&
                              desktop->bands(popup, facts::password_colour).empty();
                   },
                   10s),
               "a pop-up left open", "empty, #1e1e1e all over",
               text(desktop->bands(popup, facts::popup_background)) + " of #1e1e1e");
    }
    std::puts("ok: the overloads' pop-ups stay open and empty");

    // Control+q belongs to the main window: with an empty pop-up focused it does nothing. Input
    // is handled in order, so once a later press has come to its end, the key has been handled.
    const WindowId popup = left_open.front();
    desktop->keys_in(popup, {"Control_L", "q"});
    presses.press_and_settle();
    std::puts("ok: Control+q in a pop-up ignored");

    // The user closes an empty pop-up; the program goes on.
    desktop->close(popup);
    presses.closed_by_test();
    const auto gone = [&](WindowId id) {
        for (const WindowSeen& window : desktop->windows())
            if (window.id == id)
                return window.gone.has_value();
        return false;
    };
    expect(desktop->wait_until([&] { return gone(popup); }, 10s), "a pop-up closed", "gone",
           "still there");
    presses.press_and_settle();
    std::puts("ok: an empty pop-up closed by the user");

    // Closing the main window through the desktop, with pop-ups still open, ends the program with
    // status 0 and takes every window along.
    desktop->close(desktop->main_window());
    const auto status = desktop->app().exit_status(facts::response_bound);
    expect(status == 0, "closing the main window with pop-ups open", "status 0",
           process::describe(status));
    const bool all_gone = desktop->wait_until(
        [&] {
            const auto now = desktop->windows();
            return gone(desktop->main_window()) &&
                   std::ranges::all_of(
                       titled(now, facts::popup_title),
                       [](const WindowSeen& window) { return window.gone.has_value(); });
        },
        10s);
    // The tally once the wait is over, not before it.
    expect(all_gone, "after the end", "every window gone", presses.tally());
    expect_equal(desktop->app().errors(), std::string(), "standard error");
    std::puts("ok: closing the main window with pop-ups open, nothing on standard error");
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test_of(argc, argv, run);
}
