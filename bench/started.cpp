// SPDX-License-Identifier: MIT
#include "started.h"

#include "process.h"

#include <stdexcept>

namespace bench {

namespace {

using namespace std::chrono_literals;

// Generous: a start on a machine busy with builds can take seconds.
constexpr auto start_bound = 30s;

// The band the heading is drawn in: 20 pixels from the top, a line of 18-point text high.
constexpr int heading_top = 20;
constexpr int heading_height = 30;
constexpr int main_width = 500;
constexpr unsigned long white = 0xffffff;
constexpr unsigned long main_background = 0x121212;

} // namespace

Started start(XWatch& watch, const std::string& program, const std::vector<std::string>& environment)
{
    watch.forget();
    const auto launched = Clock::now();
    const pid_t pid = launch(program, environment);
    const auto deadline = launched + start_bound;
    std::optional<std::size_t> main;
    if (!watch.wait_until([&] { return (main = watch.find("Password Generator")).has_value(); },
                          deadline))
        throw std::runtime_error(program + " showed no main window");
    const Shown shown = watch.shown()[*main];
    // Polled often: the figure is only as fine as this.
    if (!watch.wait_until(
            [&] {
                return watch.shows_text(shown.id, 0, heading_top, main_width, heading_height, white,
                                        main_background);
            },
            deadline, 500us))
        throw std::runtime_error(program + " drew no heading");
    return {pid, shown.id, launched, shown.mapped, Clock::now()};
}

void pause(XWatch& watch, Clock::duration span)
{
    watch.wait_until([] { return false; }, Clock::now() + span);
}

} // namespace bench
