// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "started.h"
#include "table.h"

#include <array>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

// Times the program against two floor clients and prints the rows for it. Each contender gathers
// its samples over many starts on one shared Desk, one process at a time. Only when all runs are
// done are the samples summarised, first as rows of their own and then as ratios of the medians to
// the heading drawn.
struct Contender {
    std::string name;
    std::string program;
    std::vector<double> mapped;
    std::vector<double> drawn;
};

void time_start(Desk& desk, Contender& contender)
{
    // start returns only once the heading is drawn, so both times are already fixed when the
    // process is ended. Ending it here keeps it from running beside the next contender.
    const Started started = start(desk, contender.program);
    end(started.pid);
    contender.mapped.push_back(double(started.mapped - started.launched));
    contender.drawn.push_back(double(started.drawn - started.launched));
}

// Leaves the range cell blank, since a single ratio has none. Without a value in met the last cell
// is blank too, which is different from a goal that was missed.
void print_ratio(const std::string& figure, double ratio, int runs, const std::string& goal = {},
                 std::optional<bool> met = std::nullopt)
{
    std::printf("| %s | %.2f | | %d | %s | %s |\n", figure.c_str(), ratio, runs, goal.c_str(),
                met ? (*met ? "yes" : "**no**") : "");
}

} // namespace

// Needs at least one run: the warm-up samples are thrown away, and summarise throws on an empty
// list.
void start_up_figures(const std::string& program, const std::string& qt_floor,
                      const std::string& x_floor, int runs)
{
    Desk desk;
    desk.park_pointer();
    std::array<Contender, 3> contenders{{{"Program", program, {}, {}},
                                         {"Qt floor client", qt_floor, {}, {}},
                                         {"Xlib floor client", x_floor, {}, {}}}};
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
    const double program_median = summarise(contenders[0].drawn).median;
    const double to_qt = program_median / summarise(contenders[1].drawn).median;
    // With medians of 300 ms and 120 ms this is 2.5, which meets the goal of 3. The goal is tested
    // on the unrounded ratio, not on the two decimals printed.
    const double to_x = program_median / summarise(contenders[2].drawn).median;
    print_ratio("Start-up ratio, program / Qt floor (medians, heading drawn)", to_qt, runs);
    print_ratio("Start-up ratio, program / Xlib floor (medians, heading drawn)", to_x, runs, "≤ 3",
                to_x <= 3);
}

} // namespace bench
