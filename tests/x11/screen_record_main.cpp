// SPDX-License-Identifier: MIT
// Records for SECONDS which password pop-ups and alarm windows the screen of $DISPLAY showed, and
// for how long: one line per window, then a summary per title.
//   screen-record SECONDS
// A window's mapped time is when the recorder learned of its MapNotify, stamped by a round trip:
// MapNotify carries no time, and the first property change on a window is the window manager's or
// the client's, at no fixed point. The stamp is late by the recorder's reaction, a millisecond or
// so, and on a desktop without compositor can fall after the first look that saw the window.
#include "facts.h"
#include "screen_recorder.h"
#include "screen_tests.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string milliseconds_between(std::optional<Time> from, std::optional<Time> to)
{
    return from && to ? std::to_string(long(*to) - long(*from)) + " ms" : "-";
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc == 2 ? std::atof(argv[1]) : 0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
        return 2;
    }
    std::vector<x11::ScreenRecord> records;
    long looks = 0;
    long missed = 0;
    {
        x11::ScreenRecorder recorder(
            {{facts::popup_title,
              x11::window_tests(facts::popup_background, facts::password_colour)},
             {facts::alarm_title, x11::window_tests(facts::alarm_background, facts::alarm_text)}});
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        records = recorder.records();
        looks = recorder.looks();
        missed = recorder.missed_looks();
    }

    struct Summary {
        int mapped = 0;
        int shown = 0;
        std::vector<long> on_screen;
    };
    std::map<std::string, Summary> summaries;
    for (const x11::ScreenRecord& record : records) {
        std::printf("%-14s 0x%08lx  mapped->visible %-7s mapped->shown %-7s on screen %-7s "
                    "looks %d\n",
                    record.title.c_str(), record.window,
                    milliseconds_between(record.mapped, record.first_visible).c_str(),
                    milliseconds_between(record.mapped, record.first_shown).c_str(),
                    milliseconds_between(record.first_shown, record.gone).c_str(),
                    record.looks_shown);
        Summary& summary = summaries[record.title];
        ++summary.mapped;
        summary.shown += record.first_shown.has_value();
        if (record.first_shown && record.gone)
            summary.on_screen.push_back(long(*record.gone) - long(*record.first_shown));
    }
    for (auto& [title, summary] : summaries) {
        std::string median = "-";
        if (!summary.on_screen.empty()) {
            std::ranges::sort(summary.on_screen);
            median = std::to_string(summary.on_screen[summary.on_screen.size() / 2]) + " ms";
        }
        std::printf("%s: %d shown of %d mapped, median time on screen %s\n", title.c_str(),
                    summary.shown, summary.mapped, median.c_str());
    }
    std::printf("looks %ld (%.0f a second), missed %ld\n", looks, double(looks) / seconds, missed);
    return 0;
}
