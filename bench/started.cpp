// SPDX-License-Identifier: MIT
#include "started.h"

#include "process.h"
#include "program.h"

#include <stdexcept>

namespace bench {

namespace {

using namespace std::chrono_literals;

// Generous: a start on a machine busy with builds can take seconds.
constexpr auto start_bound = 30s;

// The band the heading is drawn in: 20 pixels from the top, a line of 18-point text high.
constexpr int heading_top = 20;
constexpr int heading_height = 30;
constexpr unsigned long white = 0xffffff;
constexpr unsigned long main_background = 0x121212;

} // namespace

Started start(Desk& desk, const std::string& program, const std::vector<std::string>& environment)
{
    const std::size_t before = desk.watch().tops().size();
    const Time launched = desk.watch().catch_up();
    const pid_t pid = launch(program, environment);
    const xkit::Top* main = nullptr;
    const auto mapped = [&] {
        const auto& tops = desk.watch().tops();
        for (std::size_t i = before; i < tops.size() && main == nullptr; ++i)
            if (tops[i].title == xkit::main_title && tops[i].mapped)
                main = &tops[i];
        return main != nullptr;
    };
    if (!desk.wait_until(mapped, start_bound))
        throw std::runtime_error(program + " showed no main window");
    const Window window = main->window;
    const Time mapped_at = *main->mapped;
    // Polled often: the figure is only as fine as this.
    const auto drawn = [&] {
        const xkit::Image heading =
            desk.capture(window, 0, heading_top, xkit::main_width, heading_height);
        return shows(heading, white) && shows(heading, main_background);
    };
    if (!desk.wait_until(drawn, start_bound, 1ms))
        throw std::runtime_error(program + " drew no heading");
    return {pid, window, launched, mapped_at, desk.watch().now()};
}

} // namespace bench
