// SPDX-License-Identifier: MIT
#include "figures.h"
#include "sessions.h"
#include "started.h"
#include "table.h"

#include <vector>

namespace bench {

namespace {

struct Contender {
    std::string name;
    std::string program;
    std::vector<std::string> environment;
    std::vector<double> mapped;
    std::vector<double> drawn;
};

void time_start(X11Display& x11, Contender& contender)
{
    const Started started = start(x11, contender.program, contender.environment);
    contender.mapped.push_back(started.mapped);
    contender.drawn.push_back(started.drawn);
}

} // namespace

void start_up_figures(const Programs& programs, const SessionBuses& buses, int runs)
{
    X11Display x11;
    x11.park_pointer();
    const std::vector<Session> sessions = desktop_sessions(buses);
    // The program and the Qt floor in every session, then the two Xlib floors.
    std::vector<Contender> contenders;
    for (const auto& [program, name] : {std::pair{programs.program, "Program"},
                                        std::pair{programs.qt_floor, "Qt floor client"}}) {
        for (const Session& session : sessions)
            contenders.push_back(
                {std::string(name) + ", " + session.name, program, session.environment, {}, {}});
    }
    const std::size_t xft_floor = contenders.size();
    contenders.push_back({"Xft floor client (reference)", programs.xft_floor, {}, {}, {}});
    contenders.push_back({"Core-font floor client", programs.core_font_floor, {}, {}, {}});

    // The first start of each reads its files from disk, every later one from the page cache.
    for (Contender& contender : contenders) {
        time_start(x11, contender);
        contender.mapped.clear();
        contender.drawn.clear();
    }
    // In turns, so that a busy spell of the machine weighs on all alike.
    for (int run = 0; run < runs; ++run) {
        for (Contender& contender : contenders)
            time_start(x11, contender);
    }

    const auto drawn = [](const Contender& contender) {
        return contender.name + " start-up: launch to heading drawn";
    };
    for (const Contender& contender : contenders) {
        print_samples(contender.name + " start-up: launch to main window mapped", "ms", 1,
                      contender.mapped);
        print_samples(drawn(contender), "ms", 1, contender.drawn);
    }
    const Contender& bare = contenders[0];
    const std::string to_xft =
        "Start-up ratio, program / Xft floor, bare X server (medians, heading drawn)";
    print_resampled_ratio(to_xft, drawn(bare), drawn(contenders[xft_floor]));
    print_goal(to_xft, "≤ 3", "median <= 3");
    print_resampled_ratio("Start-up ratio, program / core-font floor, bare X server", drawn(bare),
                          drawn(contenders[xft_floor + 1]));
    print_resampled_ratio("Start-up ratio, program / Qt floor, bare X server", drawn(bare),
                          drawn(contenders[sessions.size()]));
    for (std::size_t i = 1; i < sessions.size(); ++i) {
        const std::string figure =
            "Start-up ratio, program in a " + sessions[i].name + " / on a bare X server";
        print_resampled_ratio(figure, drawn(contenders[i]), drawn(bare));
        // What a screen reader adds is the toolkit's work for it, shown beside the goal.
        if (!sessions[i].screen_reader)
            print_goal(figure, "≤ 1.15", "median <= 1.15");
    }
}

} // namespace bench
