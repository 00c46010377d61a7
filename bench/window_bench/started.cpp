// SPDX-License-Identifier: MIT
#include "started.h"

#include "program.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <thread>
#include <utility>

namespace bench {

namespace {

using namespace std::chrono_literals;

// Generous: a start on a machine busy with builds can take seconds.
constexpr auto start_bound = 30s;
// Between looks at the heading once the window is mapped. Each look is a round trip that the X
// server answers between the program's requests, and there are only a few before the first frame.
constexpr auto look_interval = 250us;

// The band the heading is drawn in: 20 pixels from the top, a line of 18-point text high.
constexpr int heading_top = 20;
constexpr int heading_height = 30;
constexpr unsigned long white = 0xffffff;
constexpr unsigned long main_background = 0x121212;

// Sets NAME=value entries over the bench's environment, which a program started meanwhile
// inherits, and puts back what was there when it goes.
class EnvironmentChange {
public:
    explicit EnvironmentChange(const std::vector<std::string>& entries)
    {
        for (const std::string& entry : entries) {
            const std::size_t equals = entry.find('=');
            const std::string name = entry.substr(0, equals);
            const char* before = std::getenv(name.c_str());
            saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            setenv(name.c_str(), entry.c_str() + equals + 1, 1);
        }
    }
    ~EnvironmentChange()
    {
        for (const auto& [name, value] : std::views::reverse(saved_)) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    EnvironmentChange(const EnvironmentChange&) = delete;
    EnvironmentChange& operator=(const EnvironmentChange&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Where the started programs' output goes; the bench reads none of it.
const std::string& output_directory()
{
    static const process::TempDirectory temp_directory;
    return temp_directory.path();
}

double milliseconds_between(x11::Clock::time_point from, x11::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

Started start(X11Display& x11, const std::string& program,
              const std::vector<std::string>& environment)
{
    const std::string& directory = output_directory();
    const EnvironmentChange session(environment);
    const std::size_t before = x11.window_log().tops().size();
    const Time launched_on_server = x11.window_log().catch_up();
    const auto launched = x11::Clock::now();
    auto child = std::make_unique<process::Child>(std::vector{program}, directory);
    const x11::LoggedWindow* main = nullptr;
    const auto mapped = [&] {
        const auto& tops = x11.window_log().tops();
        for (std::size_t i = before; i < tops.size() && main == nullptr; ++i)
            if (tops[i].title == x11::main_title && tops[i].mapped)
                main = &tops[i];
        return main != nullptr;
    };
    if (!x11.wait_until(mapped, start_bound))
        throw std::runtime_error(program + " showed no main window");
    const Window window = main->window;
    const double to_mapped = double(*main->mapped - launched_on_server);
    // The heading was not on the screen at the look before, and was when the server answered this
    // one: the time this look began is as close as the bench can tell.
    const auto deadline = x11::Clock::now() + start_bound;
    for (;;) {
        const auto looked = x11::Clock::now();
        const image::Image heading =
            x11.capture(window, 0, heading_top, x11::main_width, heading_height);
        if (shows(heading, white) && shows(heading, main_background))
            return {std::move(child), window, to_mapped, milliseconds_between(launched, looked)};
        if (looked >= deadline)
            throw std::runtime_error(program + " drew no heading");
        std::this_thread::sleep_for(look_interval);
    }
}

} // namespace bench
