// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "sessions.h"
#include "started.h"
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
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
    contender.mapped.push_back(started.mapped);
    contender.drawn.push_back(started.drawn);
}

// The ratio of two contenders' median times to the heading drawn, and the range that holds 95 %
// of it when their runs are drawn again with replacement: how far this many runs can be trusted.
struct Ratio {
    double value;
    double low;
    double high;
};

Ratio ratio_drawn(const Contender& numerator, const Contender& denominator)
{
    constexpr std::size_t resamples = 2000;
    std::mt19937 draws(11); // a fixed seed: the same runs give the same range
    const auto median_of_redrawn = [&](const std::vector<double>& samples) {
        std::uniform_int_distribution<std::size_t> pick(0, samples.size() - 1);
        std::vector<double> redrawn(samples.size());
        std::generate(redrawn.begin(), redrawn.end(), [&] { return samples[pick(draws)]; });
        return summarise(std::move(redrawn)).median;
    };
    std::vector<double> ratios(resamples);
    std::generate(ratios.begin(), ratios.end(), [&] {
        return median_of_redrawn(numerator.drawn) / median_of_redrawn(denominator.drawn);
    });
    std::sort(ratios.begin(), ratios.end());
    return {summarise(numerator.drawn).median / summarise(denominator.drawn).median,
            ratios[resamples / 40], ratios[resamples - 1 - resamples / 40]};
}

void print_ratio(const std::string& figure, const Ratio& ratio, int runs,
                 const std::string& goal = {}, std::optional<bool> met = std::nullopt)
{
    std::printf("| %s | %.2f | %.2f – %.2f (95 %%) | %d | %s | %s |\n", figure.c_str(), ratio.value,
                ratio.low, ratio.high, runs, goal.c_str(), met ? (*met ? "yes" : "**no**") : "");
}

} // namespace

void start_up_figures(const Programs& programs, const SessionBuses& buses, int runs)
{
    Desk desk;
    desk.park_pointer();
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
    const Contender& bare = contenders[0];
    const Ratio to_xft = ratio_drawn(bare, contenders[xft_floor]);
    print_ratio("Start-up ratio, program / Xft floor, bare X server (medians, heading drawn)",
                to_xft, runs, "≤ 3", to_xft.value <= 3);
    print_ratio("Start-up ratio, program / core-font floor, bare X server",
                ratio_drawn(bare, contenders[xft_floor + 1]), runs);
    print_ratio("Start-up ratio, program / Qt floor, bare X server",
                ratio_drawn(bare, contenders[sessions.size()]), runs);
    for (std::size_t i = 1; i < sessions.size(); ++i) {
        const Ratio to_bare = ratio_drawn(contenders[i], bare);
        const std::string figure =
            "Start-up ratio, program in a " + sessions[i].name + " / on a bare X server";
        // What a screen reader adds is the toolkit's work for it, shown beside the goal.
        if (sessions[i].screen_reader)
            print_ratio(figure, to_bare, runs);
        else
            print_ratio(figure, to_bare, runs, "≤ 1.15", to_bare.value <= 1.15);
    }
}

} // namespace bench
