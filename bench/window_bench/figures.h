// SPDX-License-Identifier: MIT
// The figures the window bench measures; each prints its raw figures (see table.h).
#pragma once

#include "sessions.h"

#include <chrono>
#include <string>

namespace bench {

struct Programs {
    std::string program;
    std::string qt_floor;
    std::string xft_floor;
    std::string core_font_floor;
};

// Launch to main window mapped and heading drawn, in turns: the program and a bare Qt client in
// each desktop session (see sessions.h), a bare Xlib client drawing with Xft and one drawing with
// a core font.
void start_up_figures(const Programs& programs, const SessionBuses& buses, int runs);

// Peak memory of the program at idle in each desktop session, `runs` starts in each, in turns.
void session_memory_figures(const std::string& program, const SessionBuses& buses, int runs);

// `runs` starts of the program with `presses` presses each: press latency, pop-up lifetimes,
// overloads, and peak memory before and after the presses.
void press_figures(const std::string& program, int runs, int presses);

// One start, pressed until `overloads` overloads have been staged; `setting` names the session.
void overload_figures(const std::string& program, int overloads, const std::string& setting);

// Overloads of the program and of `floor`, the least an Xlib client does for one, in turns in one
// session: press to the 30th alarm window mapped and on the screen, and the ratio of the medians
// beside `goal`.
void overload_floor_figures(const std::string& program, const std::string& floor, int overloads,
                            const std::string& setting, double goal);

// CPU time and wake-ups of `instances` programs left alone for `span` once they have started.
void idle_figures(const std::string& program, int instances, std::chrono::seconds span);

} // namespace bench
