// SPDX-License-Identifier: MIT
#include "button_presses.h"

#include "check.h"

#include <algorithm>
#include <cstdio>

namespace driver {

namespace {

using namespace std::chrono_literals;

// Presses the program's button and tells from the windows the desktop lists whether each press
// ended in a password or an overload. Presses compares its own count with a fresh tally of pop-up
// and alarm windows, so a press made past it must be reported with count_press(), and an
// overload's pop-up closed by the test with closed_by_test(), or settled() stays false. Where no
// windows are listed, press_without_windows() counts output lines instead. The free functions at
// the end filter and format what was seen.
constexpr milliseconds settle_bound = 60s;
// Five presses in six do not overload; that none of 100 does has a chance of (5/6)^100, ~1e-8.
constexpr int presses_for_an_overload = 100;

} // namespace

void Presses::press()
{
    // Checked first, so that a program that has ended is reported with its exit status; the press
    // is counted only once it went through.
    alive();
    desktop_.press_button();
    ++presses_;
}

void Presses::press_and_settle()
{
    press();
    // The tally once the wait is over, not before it.
    const bool ended = desktop_.wait_until([&] { return settled(); }, settle_bound);
    check::expect(ended, "press " + std::to_string(presses_), "its end", tally());
}

void Presses::press_until_flashing()
{
    const auto alarms_shown = [&] { return shown(titled(desktop_.windows(), facts::alarm_title)); };
    for (int attempt = 0; attempt < presses_for_an_overload; ++attempt) {
        // A shown window still counts after it has closed, so a rise means this press overloaded,
        // even if the alarm window is gone by the next look.
        const int before = alarms_shown();
        press();
        const bool answered =
            desktop_.wait_until([&] { return alarms_shown() > before || settled(); }, settle_bound);
        check::expect(answered, "press " + std::to_string(presses_), "its end or an alarm window",
                      tally());
        if (alarms_shown() > before)
            return;
    }
    throw check::Failure("no overload in " + std::to_string(presses_for_an_overload) + " presses");
}

// A password pop-up still open looks like an overload here, and the alarm windows it lacks keep
// this false until it closes. With 7 presses, 6 pop-ups gone and one left open, 30 alarm windows
// must have come and gone; when the test closes that last pop-up, 7 - 7 + 1 still asks for 30.
bool Presses::settled()
{
    alive();
    const Count now = count();
    return now.popups.made == presses_ && now.alarms.gone == now.alarms.made &&
           now.alarms.made ==
               facts::alarms_per_overload * (now.popups.made - now.popups.gone + closed_by_test_);
}

// Asked too early, this would count a password pop-up that has not closed yet as an overload.
int Presses::overloads()
{
    const Count now = count();
    return now.popups.made - now.popups.gone + closed_by_test_;
}

void Presses::alive()
{
    if (desktop_.app().running())
        return;
    throw check::Failure("the program ended with " +
                         process::describe(desktop_.app().exit_status(0ms)) +
                         "; standard error: " + desktop_.app().errors().substr(0, 300));
}

std::string Presses::tally()
{
    const Count now = count();
    return std::to_string(presses_) + " presses, " + std::to_string(now.popups.made) +
           " pop-ups made, " + std::to_string(now.popups.gone) + " closed; " +
           std::to_string(now.alarms.made) + " alarm windows made, " +
           std::to_string(now.alarms.gone) + " closed";
}

Presses::Count Presses::count()
{
    Count now;
    for (const WindowSeen& window : desktop_.windows()) {
        Windows* kind = window.title == facts::popup_title   ? &now.popups
                        : window.title == facts::alarm_title ? &now.alarms
                                                             : nullptr;
        // Windows with other titles, such as the main window, count as neither.
        if (kind != nullptr) {
            ++kind->made;
            kind->gone += window.gone.has_value();
        }
    }
    return now;
}

void press_without_windows(Desktop& desktop, int overloads_wanted, const std::string& unchecked)
{
    using check::expect;
    // One press in six overloads: fewer than three overloads in this many has a chance below 1e-9.
    constexpr int most_presses = 150;
    int presses = 0;
    int overloads = 0;
    // Goes on while every press has overloaded, since a password is wanted too: with 2 wanted, 2
    // overloads in 2 presses are not enough, 2 in 3 are.
    while (presses < most_presses && (overloads < overloads_wanted || presses == overloads)) {
        expect(desktop.app().running(), "the program", "running",
               process::describe(desktop.app().exit_status(0ms)));
        desktop.press_button();
        ++presses;
        // Each output line stands for one overload. It is read straight after the press, so
        // press_button() has to wait for the line itself, as RecordedDesktop's does.
        overloads = process::line_count(desktop.app().output());
    }
    expect(overloads >= overloads_wanted && presses > overloads,
           "overloads in " + std::to_string(presses) + " presses",
           std::to_string(overloads_wanted) + " or more GRUX! lines and a password",
           std::to_string(overloads));
    check::expect_equal(desktop.app().output(), grux_lines(overloads), "standard output");
    std::printf("ok on %s: %d presses, %d overloads, one GRUX! line each\n", desktop.name().c_str(),
                presses, overloads);
    std::printf("skipped on %s: %s, which this desktop does not show a client\n",
                desktop.name().c_str(), unchecked.c_str());
    desktop.keys({"Control_L", "q"});
    const auto status = desktop.app().exit_status(facts::response_bound);
    expect(status == 0, "Control+q", "status 0", process::describe(status));
    check::expect_equal(desktop.app().errors(), std::string(), "standard error");
    std::puts("ok: Control+q ends the program with status 0, nothing on standard error");
}

std::string grux_lines(int overloads)
{
    std::string lines;
    for (int line = 0; line < overloads; ++line)
        lines += facts::grux_line;
    return lines;
}

int shown(const std::vector<WindowSeen>& windows)
{
    return int(std::ranges::count_if(
        windows, [](const WindowSeen& window) { return window.mapped.has_value(); }));
}

std::vector<WindowSeen> titled(const std::vector<WindowSeen>& windows, const std::string& title)
{
    std::vector<WindowSeen> found;
    std::ranges::copy_if(windows, std::back_inserter(found),
                         [&](const WindowSeen& window) { return window.title == title; });
    return found;
}

std::string figures(std::vector<long> spans)
{
    if (spans.empty())
        return "none";
    // The list is a copy, so sorting leaves the caller's order alone. For an even number the
    // median is the lower of the middle two: 10, 20, 30, 40 takes index (4 - 1) / 2 = 1, so 20.
    std::ranges::sort(spans);
    return std::to_string(spans.size()) + ": " + std::to_string(spans.front()) + " / " +
           std::to_string(spans[(spans.size() - 1) / 2]) + " / " + std::to_string(spans.back()) +
           " ms (least / median / most)";
}

std::string text(const std::vector<Band>& bands)
{
    std::string written;
    for (const Band& band : bands)
        written += (written.empty() ? "" : "; ") + std::to_string(band.top) + ' ' +
                   std::to_string(band.bottom) + ' ' + std::to_string(band.left) + ' ' +
                   std::to_string(band.right);
    return '[' + written + ']';
}

// One band must do it alone, and a shared edge is not enough: a band from 0 to 10 each way
// encloses 1 to 9 but not 0 to 9.
bool encloses(const std::vector<Band>& bands, const Band& inner)
{
    return std::ranges::any_of(bands, [&](const Band& band) {
        return band.top < inner.top && band.bottom > inner.bottom && band.left < inner.left &&
               band.right > inner.right;
    });
}

} // namespace driver
