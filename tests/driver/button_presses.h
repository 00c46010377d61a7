// SPDX-License-Identifier: MIT
// Presses of "Generate Password", counted, and followed until every generate action they started
// has run to its end.
#pragma once

#include "desktop.h"

#include <string>
#include <vector>

namespace driver {

class Presses {
public:
    explicit Presses(Desktop& desktop) : desktop_(desktop) {}

    void press();
    // Counts a press made otherwise, such as with Space typed in a burst.
    void count_press() { ++presses_; }
    void press_and_settle();
    // Presses until one press overloads, and returns as soon as its first alarm window shows.
    void press_until_flashing();
    // Every press has made its pop-up and every generate action has run to its end: every alarm
    // window closed again, 30 for each pop-up left open by an overload. Fails if the program ended.
    bool settled();
    // Overloads so far, once every press has come to an end: each leaves its pop-up open, where a
    // press on 1 to 5 closes its own.
    int overloads();
    int presses() const { return presses_; }
    // An empty pop-up that the test closed: gone, though its overload happened.
    void closed_by_test() { ++closed_by_test_; }
    // The program still runs; fails if not.
    void alive();
    // What the desktop shows of the program's windows, for a failure message.
    std::string tally();

private:
    struct Windows {
        int made = 0;
        int gone = 0;
    };
    struct Count {
        Windows popups;
        Windows alarms;
    };
    Count count();

    Desktop& desktop_;
    int presses_ = 0;
    int closed_by_test_ = 0;
};

// On a desktop that lists no windows only standard output tells what presses did: presses until
// `overloads_wanted` overloads and a password, each settled by the desktop, then Control+q, which
// must end the program with status 0 and nothing on standard error. `unchecked` names what the
// scenario cannot see there.
void press_without_windows(Desktop& desktop, int overloads_wanted, const std::string& unchecked);
// What standard output holds after `overloads` overloads: a line "GRUX!" each.
std::string grux_lines(int overloads);
// Of `windows`, those that were shown.
int shown(const std::vector<WindowSeen>& windows);
// The program's windows titled `title`.
std::vector<WindowSeen> titled(const std::vector<WindowSeen>& windows, const std::string& title);
// "N: LEAST / MEDIAN / MOST ms", or "none".
std::string figures(std::vector<long> spans);
std::string text(const std::vector<Band>& bands);
// Some band of `bands` reaches beyond `inner` on every side.
bool encloses(const std::vector<Band>& bands, const Band& inner);

} // namespace driver
