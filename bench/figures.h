// SPDX-License-Identifier: MIT
// The figures the window bench measures; each prints its rows of the table.
#pragma once

#include <chrono>
#include <string>

namespace bench {

// Launch to main window mapped and heading drawn, for the program and two floors in turns: a
// bare Qt client and a bare Xlib client.
void start_up_figures(const std::string& program, const std::string& qt_floor,
                      const std::string& x_floor, int runs);

// `runs` starts of the program with `presses` presses each: press latency, pop-up lifetimes,
// overloads, and peak memory before and after the presses.
void press_figures(const std::string& program, int runs, int presses);

// One start, pressed until `overloads` overloads have been staged; `setting` names the session.
void overload_figures(const std::string& program, int overloads, const std::string& setting);

// CPU time and wake-ups of `instances` programs left alone for `span` once they have started.
void idle_figures(const std::string& program, int instances, std::chrono::seconds span);

} // namespace bench
