// SPDX-License-Identifier: MIT
// Presses of "Generate Password" in the standard output test, counted, and followed until every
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
    void press_and_settle();
    // Presses until one press overloads, and waits for its end.
    void press_until_overload();
    // Every press has made its pop-up and every generate action has run to its end: every alarm
    // window closed again, 30 for each pop-up left open by an overload. Fails if the program ended.
    bool settled() const;
    // Overloads so far, once every press has come to an end: each leaves its pop-up open, where a
    // press on 1 to 5 closes its own.
    int overloads() const;
    int presses() const { return presses_; }
    // The program still runs; fails if not.
    void alive() const;
    // What the records hold, for a failure message.
    std::string tally() const;

private:
    Program& program_;
    int presses_ = 0;
};

} // namespace e2e
