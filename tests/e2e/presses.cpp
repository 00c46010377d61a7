// SPDX-License-Identifier: MIT
#include "presses.h"

#include "check.h"

namespace e2e {

namespace {

using namespace std::chrono_literals;

// Five presses in six do not overload; that none of 100 does has a chance of (5/6)^100, ~1e-8.
constexpr int presses_for_an_overload = 100;
// The bound holds for each press on its own, as press_and_settle() starts a new wait every time.
constexpr milliseconds settle_bound = 60s;

} // namespace

void Presses::press()
{
    alive();
    // A pop-up left open may lie over the button: the main window is raised until it is on top.
    Desk& desk = program_.desk();
    const Window main = program_.main_window();
    desk.activate(main);
    expect(desk.wait_until(
               [&] {
                   // The width is looked up again on every try, so a resize between tries still
                   // leaves the click halfway across.
                   return desk.click_if_on_top(main, desk.watch().find(main)->width / 2,
                                               button_middle);
               },
               response_bound),
           "press " + std::to_string(presses_ + 1), "the button on top", "covered");
    // Counted only after the click went through, since settled() expects exactly one pop-up per
    // counted press.
    ++presses_;
}

void Presses::press_and_settle()
{
    press();
    expect(program_.desk().wait_until([&] { return settled(); }, settle_bound),
           "press " + std::to_string(presses_), "its end", tally());
}

void Presses::press_until_overload()
{
    // Pop-ups of earlier overloads stay open and still count, so only a rise above this number
    // marks a new one.
    const int before = overloads();
    for (int press = 0; press < presses_for_an_overload; ++press) {
        press_and_settle();
        if (overloads() > before)
            return;
    }
    throw Failure("no overload in 100 presses");
}

bool Presses::settled() const
{
    // Checked on every poll, so a program that dies ends the wait at once instead of using up the
    // bound.
    alive();
    const int alarms = program_.made(alarm_title);
    // With 7 presses and 2 overloads, 7 pop-ups and 60 alarm windows must be made, and all 60
    // destroyed.
    return program_.made(popup_title) == presses_ && program_.destroyed(alarm_title) == alarms &&
           alarms == alarms_per_overload * overloads();
}

int Presses::overloads() const
{
    // A running press's open pop-up counts too; settled() stays false then, as its 30 alarm
    // windows are not yet made.
    return program_.made(popup_title) - program_.destroyed(popup_title);
}

void Presses::alive() const
{
    if (program_.app().running())
        return;
    throw Failure("the program ended with status " +
                  std::to_string(*program_.app().exit_status(0ms)) +
                  "; standard error: " + program_.app().errors().substr(0, 300));
}

std::string Presses::tally() const
{
    return std::to_string(presses_) + " presses, " + std::to_string(program_.made(popup_title)) +
           " pop-ups made, " + std::to_string(program_.destroyed(popup_title)) + " closed; " +
           std::to_string(program_.made(alarm_title)) + " alarm windows made, " +
           std::to_string(program_.destroyed(alarm_title)) + " closed";
}

} // namespace e2e
