// SPDX-License-Identifier: MIT
#include "button_presses.h"

#include "check.h"

#include <algorithm>

namespace driver {

namespace {

using namespace std::chrono_literals;

constexpr milliseconds settle_bound = 60s;

} // namespace

void Presses::press()
{
    alive();
    desktop_.press_button();
    ++presses_;
}

void Presses::press_and_settle()
{
    press();
    xkit::expect(desktop_.wait_until([&] { return settled(); }, settle_bound),
                 "press " + std::to_string(presses_), "its end", tally());
}

bool Presses::settled()
{
    alive();
    const Count now = count();
    return now.popups_made == presses_ && now.alarms_gone == now.alarms_made &&
           now.alarms_made ==
               facts::alarms_per_overload * (now.popups_made - now.popups_gone + closed_by_test_);
}

int Presses::overloads()
{
    const Count now = count();
    return now.popups_made - now.popups_gone + closed_by_test_;
}

void Presses::alive()
{
    if (desktop_.app().running())
        return;
    throw xkit::Failure("the program ended with " +
                        xkit::describe(desktop_.app().exit_status(0ms)) +
                        "; standard error: " + desktop_.app().errors().substr(0, 300));
}

std::string Presses::tally()
{
    const Count now = count();
    return std::to_string(presses_) + " presses, " + std::to_string(now.popups_made) +
           " pop-ups made, " + std::to_string(now.popups_gone) + " closed; " +
           std::to_string(now.alarms_made) + " alarm windows made, " +
           std::to_string(now.alarms_gone) + " closed";
}

Presses::Count Presses::count()
{
    Count now;
    for (const WindowSeen& window : desktop_.windows()) {
        if (window.title == facts::popup_title) {
            ++now.popups_made;
            now.popups_gone += window.gone.has_value();
        } else if (window.title == facts::alarm_title) {
            ++now.alarms_made;
            now.alarms_gone += window.gone.has_value();
        }
    }
    return now;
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

bool encloses(const std::vector<Band>& bands, const Band& inner)
{
    return std::ranges::any_of(bands, [&](const Band& band) {
        return band.top < inner.top && band.bottom > inner.bottom && band.left < inner.left &&
               band.right > inner.right;
    });
}

} // namespace driver
