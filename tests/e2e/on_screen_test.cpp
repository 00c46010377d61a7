// SPDX-License-Identifier: MIT
// What a person at the desktop sees of presses of "Generate Password": every password on the
// screen with its green text, for an instant but no less than its 10 ms; every alarm window of an
// overload on the screen for its 250 ms; after the overloads the title, a banner each and their
// empty pop-ups; and Control+q ending the program with status 0.
//   on_screen_test PROGRAM     (the desktop is named by $DESKTOP)
#include "button_presses.h"
#include "check.h"
#include "screen_spans.h"
#include "x11_desktop.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

namespace {

using namespace std::chrono_literals;
using namespace driver;
using xkit::expect;
using xkit::expect_equal;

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

// Every closed window that the screen showed has been seen gone from it.
bool faded_out(const std::vector<WindowSeen>& windows)
{
    return std::ranges::all_of(windows, [](const WindowSeen& window) {
        return !window.gone || !window.on_screen || window.off_screen;
    });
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

void expect_sizes(const std::vector<WindowSeen>& windows, int width, int height)
{
    for (const WindowSeen& window : windows)
        expect(window.width == width && window.height == height, "a window '" + window.title + "'",
               std::to_string(width) + "x" + std::to_string(height),
               std::to_string(window.width) + "x" + std::to_string(window.height));
}

void run(const std::string& program)
{
    const xkit::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    desktop->start({program}, temp_directory.path());
    if (!desktop->lists_windows()) {
        press_without_windows(*desktop, overloads_wanted,
                              "the windows, what the screen showed, the title, the banners and the "
                              "pop-ups left open");
        return;
    }
    Presses presses(*desktop);
    const auto* x11 = dynamic_cast<const X11Desktop*>(desktop.get());
    const bool fades = x11 != nullptr && x11->animates();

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
    expect_equal(int(alarms.size()), facts::alarms_per_overload * overloads, "alarm windows made");
    expect_sizes(popups, facts::popup_width, facts::popup_height);
    expect_sizes(alarms, facts::alarm_width, facts::alarm_height);
    std::vector<WindowSeen> passwords;
    std::vector<WindowSeen> left_open;
    for (const WindowSeen& popup : popups)
        (popup.gone ? passwords : left_open).push_back(popup);
    std::printf("ok on %s: %d presses, %zu passwords, %d overloads of %d alarm windows\n",
                desktop->name().c_str(), presses.presses(), passwords.size(), overloads,
                facts::alarms_per_overload);

    if (desktop->sees_screen()) {
        // Where windows fade in, the first frame that the program counts from can show a pop-up
        // at no opacity at all: that it was visible is checked, and for how long is told below.
        const auto password_spans =
            times_on_screen(passwords, "password pop-up",
                            fades ? std::nullopt : std::optional(facts::popup_delay.count()));
        const auto alarm_spans =
            times_on_screen(alarms, "alarm window", facts::alarm_delay.count());
        // Where windows fade, how long a password shows is the desktop's animation.
        if (!fades)
            expect_instants(passwords);
        std::printf("ok: every password on the screen%s, every alarm window on the screen\n",
                    fades ? ", fading in at least" : " with its green text");
        std::printf("figures on %s: passwords on screen until closed %s; passwords on screen until "
                    "seen gone %s; alarm "
                    "windows on screen until closed %s\n",
                    desktop->name().c_str(), figures(password_spans).c_str(),
                    figures(times_seen(passwords)).c_str(), figures(alarm_spans).c_str());
        // Where windows fade in, the program may close a pop-up before it is ever whole: on the
        // screen above means its first frame, so how many were also seen whole is told apart.
        if (fades) {
            const int whole = x11->shown_in_full(passwords);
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
        const PressFigures from_presses = press_figures(desktop->press_times(), windows);
        std::printf("figures on %s: press to password on screen %s; overload press to last alarm "
                    "window on screen %s\n",
                    desktop->name().c_str(), figures(from_presses.to_password).c_str(),
                    figures(from_presses.to_last_alarm).c_str());
    } else {
        std::printf("skipped on %s: what the screen showed, which this desktop does not tell\n",
                    desktop->name().c_str());
    }

    // What the overloads leave: the title, one banner each of red words on #111111, one "GRUX!"
    // line each, and their pop-ups open and empty.
    expect_equal(desktop->main_title(), facts::overload_title, "the main window's title");
    expect(desktop->wait_until(
               [&] {
                   return int(desktop->bands(desktop->main_window(), facts::banner_text).size()) ==
                          overloads;
               },
               10s),
           "the main window", std::to_string(overloads) + " red banners",
           text(desktop->bands(desktop->main_window(), facts::banner_text)));
    expect_equal(desktop->app().output(), grux_lines(overloads), "standard output");
    expect_equal(int(left_open.size()), overloads, "pop-ups left open");
    const Band whole{0, facts::popup_height - 1, 0, facts::popup_width - 1};
    for (const WindowSeen& popup : left_open) {
        desktop->focus(popup.id);
        expect(desktop->wait_until(
                   [&] {
                       return desktop->bands(popup.id, facts::popup_background) ==
                                  std::vector<Band>{whole} &&
                              desktop->bands(popup.id, facts::password_colour).empty();
                   },
                   10s),
               "a pop-up left open", "empty, #1e1e1e all over",
               text(desktop->bands(popup.id, facts::popup_background)) + " of #1e1e1e");
    }
    std::puts("ok: the title, the banners, the GRUX! lines and the empty pop-ups");

    desktop->keys_in(desktop->main_window(), {"Control_L", "q"});
    const auto status = desktop->app().exit_status(facts::response_bound);
    expect(status == 0, "Control+q", "status 0", xkit::describe(status));
    std::puts("ok: Control+q ends the program with status 0");
}

} // namespace

int main(int argc, char** argv)
{
    return xkit::run_test_of(argc, argv, run);
}
