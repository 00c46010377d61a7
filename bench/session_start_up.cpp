// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "sessions.h"
#include "started.h"
#include "table.h"

#include <cstdio>
#include <optional>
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

void time_start(Desk& desk, Contender& contender)
{
    const Started started = start(desk, contender.program, contender.environment);
    end(started.pid);
    contender.mapped.push_back(double(started.mapped - started.launched));
    contender.drawn.push_back(double(started.drawn - started.launched));
}

double median_drawn(const Contender& contender)
{
    return summarise(contender.drawn).median;
}

void print_ratio(const std::string& figure, double ratio, int runs, const std::string& goal = {},
                 std::optional<bool> met = std::nullopt)
{
    std::printf("| %s | %.2f | | %d | %s | %s |\n", figure.c_str(), ratio, runs, goal.c_str(),
                met ? (*met ? "yes" : "**no**") : "");
}

} // namespace

void start_up_figures(const Programs& programs, const std::string& bus_address, int runs)
{
    Desk desk;
    desk.park_pointer();
    const std::vector<Session> sessions = desktop_sessions(bus_address);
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
        time_start(desk, contender);
        contender.mapped.clear();
        contender.drawn.clear();
    }
    // In turns, so that a busy spell of the machine weighs on all alike.
    for (int run = 0; run < runs; ++run) {
        for (Contender& contender : contenders)
            time_start(desk, contender);
    }

    for (const Contender& contender : contenders) {
        print_row(contender.name + " start-up: launch to main window mapped",
                  summarise(contender.mapped), "ms", 1);
        print_row(contender.name + " start-up: launch to heading drawn", summarise(contender.drawn),
                  "ms", 1);
    }
    const double bare = median_drawn(contenders[0]);
    const double to_xft = bare / median_drawn(contenders[xft_floor]);
    print_ratio("Start-up ratio, program / Xft floor, bare X server (medians, heading drawn)",
                to_xft, runs, "≤ 3", to_xft <= 3);
    print_ratio("Start-up ratio, program / core-font floor, bare X server",
                bare / median_drawn(contenders[xft_floor + 1]), runs);
    print_ratio("Start-up ratio, program / Qt floor, bare X server",
                bare / median_drawn(contenders[sessions.size()]), runs);
    for (std::size_t i = 1; i < sessions.size(); ++i) {
        const double to_bare = median_drawn(contenders[i]) / bare;
        print_ratio("Start-up ratio, program in a " + sessions[i].name + " / on a bare X server",
                    to_bare, runs, "≤ 1.15", to_bare <= 1.15);
    }
}

} // namespace bench
