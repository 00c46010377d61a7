// SPDX-License-Identifier: MIT
// Presses of "Generate Password" in the end-to-end tests, counted, and followed until every
// generate action they started has run to its end.
#pragma once

#include "program.h"

#include <string>
#include <vector>

namespace e2e {

using namespace xkit;

class Presses {
public:
    explicit Presses(Program& program) : program_(program) {}

    // Clicks the button, once the main window is on top.
    void press();
    // Counts a press made otherwise, such as with the space bar.
    void count_press() { ++presses_; }
    void press_and_settle();
    // Presses until one press overloads, and waits for its end.
    void press_until_overload();
    // Presses until one press overloads, and returns as soon as its first alarm window shows.
    void press_until_flashing();
    // Every press has made its pop-up and every generate action has run to its end: every alarm
    // window closed again, 30 for each pop-up left open by an overload. Fails if the program ended.
    bool settled() const;
    // Overloads so far, once every press has come to an end: each leaves its pop-up open, where a
    // press on 1 to 5 closes its own.
    int overloads() const;
    int presses() const { return presses_; }
    // An empty pop-up that the test closed: gone, though its overload happened.
    void closed_by_test() { ++closed_by_test_; }
    // The program still runs; fails if not.
    void alive() const;
    // What the records hold, for a failure message.
    std::string tally() const;

private:
    Program& program_;
    int presses_ = 0;
    int closed_by_test_ = 0;
};

// Some band of `bands` reaches beyond `inner` on every side.
bool encloses(const std::vector<Band>& bands, const Band& inner);
std::string text(const std::vector<Band>& bands);
// Milliseconds each window titled `title` was on screen, from mapped to destroyed, least first.
std::vector<Time> lifetimes(const Watch& watch, const std::string& title);
// "N shown for LEAST / MEDIAN / MOST ms".
std::string figures(const std::vector<Time>& lifetimes);

} // namespace e2e
