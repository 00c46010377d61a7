// SPDX-License-Identifier: MIT
// Measures the program from beside it, as a separate X client on the same server, and prints its
// raw figures; turns raw figures into the rows of the Markdown table. Expects a 24-bit screen of
// its own.
#include "figures.h"
#include "table.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Window changes carry the server's times, but the heading is seen drawn when the bench looks: it
// must run the moment it can, ahead of the program and whatever else keeps the machine busy. The
// programs it starts run as usual.
void run_first()
{
    const sched_param first_in_line{1};
    if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &first_in_line) != 0)
        std::cerr << "window-bench: no real-time priority (" << std::strerror(errno)
                  << "), event times may lag on a busy machine\n";
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto is = [&](const char* figure, std::size_t count = 4) {
        return arguments.size() == count && arguments[0] == figure;
    };
    try {
        if (is("table", 1)) {
            bench::print_table(std::cin);
            return 0;
        }
        run_first();
        if (is("start-up", 8))
            bench::start_up_figures({arguments[1], arguments[2], arguments[3], arguments[4]},
                                    {arguments[5], arguments[6]}, std::stoi(arguments[7]));
        else if (is("session-memory", 5))
            bench::session_memory_figures(arguments[1], {arguments[2], arguments[3]},
                                          std::stoi(arguments[4]));
        else if (is("presses"))
            bench::press_figures(arguments[1], std::stoi(arguments[2]), std::stoi(arguments[3]));
        else if (is("overloads"))
            bench::overload_figures(arguments[1], std::stoi(arguments[2]), arguments[3]);
        else if (is("overload-floor", 6))
            bench::overload_floor_figures(arguments[1], arguments[2], std::stoi(arguments[3]),
                                          arguments[4], std::stod(arguments[5]));
        else if (is("idle"))
            bench::idle_figures(arguments[1], std::stoi(arguments[2]),
                                std::chrono::seconds(std::stoi(arguments[3])));
        else {
            std::cerr << "usage: window-bench start-up PROGRAM QT_FLOOR XFT_FLOOR CORE_FONT_FLOOR "
                         "BUS_ADDRESS SCREEN_READER_BUS_ADDRESS RUNS\n"
                         "       window-bench session-memory PROGRAM BUS_ADDRESS "
                         "SCREEN_READER_BUS_ADDRESS RUNS\n"
                         "       window-bench presses PROGRAM RUNS PRESSES\n"
                         "       window-bench overloads PROGRAM OVERLOADS SETTING\n"
                         "       window-bench overload-floor PROGRAM FLOOR OVERLOADS SETTING "
                         "GOAL\n"
                         "       window-bench idle PROGRAM INSTANCES SECONDS\n"
                         "       window-bench table < RAW_FIGURES\n";
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << "window-bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
