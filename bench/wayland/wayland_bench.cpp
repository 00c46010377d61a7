// SPDX-License-Identifier: MIT
// Start-up and overload figures on Wayland, as raw figures (see bench/table/table.h): the program
// in a headless sway, timed by sway's window events through the desktop driver. A window counts
// as mapped when sway maps it, which it does on the window's first committed frame.
//   wayland-bench PROGRAM QT_FLOOR RUNS OVERLOADS     (on sway of
//   tests/desktops/wayland_desktop.sh)
#include "button_presses.h"
#include "check.h"
#include "table.h"
#include "wayland_backend.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace driver;

constexpr milliseconds settle_bound = 60s;
// Qt 6.4's Wayland plugin can hang in its teardown in a client that returns from main, as the Qt
// floor does (the program ends through _Exit): its start is what is measured, so it is not
// waited for longer.
constexpr milliseconds end_bound = 2s;

const WindowSeen& window_with_id(const std::vector<WindowSeen>& windows, WindowId id)
{
    for (const WindowSeen& window : windows)
        if (window.id == id)
            return window;
    throw check::Failure("no window " + std::to_string(id) + " in sway's events");
}

// Starts `binary` and closes it once shown: launch to main window mapped, in milliseconds.
double launch(SwayDesktop& sway, const std::string& binary, const std::string& directory,
              bool must_end)
{
    const long start = wayland_clock_ms();
    sway.start({binary}, directory);
    const double mapped =
        double(*window_with_id(sway.windows(), sway.main_window()).mapped - start);
    sway.close(sway.main_window());
    const auto status = sway.app().exit_status(end_bound);
    if (must_end)
        check::expect(status == 0, binary + ", closed", "status 0", process::describe(status));
    return mapped;
}

void measure_start_up(SwayDesktop& sway, const std::string& program, const std::string& floor,
                      int runs, const std::string& directory)
{
    // The first start of each reads its files from disk, every later one from the page cache; in
    // turns then, so that a busy spell of the machine weighs on both alike.
    launch(sway, program, directory, true);
    launch(sway, floor, directory, false);
    std::vector<double> of_program;
    std::vector<double> of_floor;
    for (int run = 0; run < runs; ++run) {
        of_program.push_back(launch(sway, program, directory, true));
        of_floor.push_back(launch(sway, floor, directory, false));
    }
    bench::print_samples("Program start-up on Wayland (sway): launch to main window mapped", "ms",
                         1, of_program);
    bench::print_samples("Qt floor client start-up on Wayland (sway): launch to main window mapped",
                         "ms", 1, of_floor);
}

// Space typed on the focused button until `overloads` overloads; the press is stamped as the key
// is handed to the typist, so the figures hold its way to sway, a millisecond or two.
void measure_presses(SwayDesktop& sway, const std::string& program, int overloads,
                     const std::string& directory)
{
    sway.start({program}, directory);
    Presses presses(sway);
    std::vector<double> to_popup;
    std::vector<double> to_last_alarm;
    std::vector<double> to_alarms_gone;
    while (int(to_last_alarm.size()) < overloads) {
        presses.press_and_settle();
        const long pressed = sway.press_times().back();
        const auto windows = sway.windows();
        const auto alarms = titled(windows, facts::alarm_title);
        if (process::line_count(sway.app().output()) > int(to_last_alarm.size())) {
            to_last_alarm.push_back(double(*alarms.back().mapped - pressed));
            to_alarms_gone.push_back(double(*alarms.back().gone - pressed));
        } else {
            to_popup.push_back(
                double(*titled(windows, facts::popup_title).back().mapped - pressed));
        }
    }
    bench::print_samples(
        "Press (Space by wtype) to \"Your Password\" pop-up mapped, on Wayland (sway)", "ms", 1,
        to_popup);
    bench::print_samples(
        "Overload on Wayland (sway): press (Space by wtype) to 30th alarm window mapped", "ms", 1,
        to_last_alarm);
    bench::print_samples(
        "Overload on Wayland (sway): press (Space by wtype) to last alarm window gone", "ms", 1,
        to_alarms_gone);
    sway.keys({"Control_L", "q"});
    const auto status = sway.app().exit_status(settle_bound);
    check::expect(status == 0, "Control+q at the end", "status 0", process::describe(status));
}

void run(int argc, char** argv)
{
    if (argc != 5)
        throw check::Failure("usage: wayland-bench PROGRAM QT_FLOOR RUNS OVERLOADS");
    const process::TempDirectory directory;
    SwayDesktop sway;
    measure_start_up(sway, argv[1], argv[2], std::stoi(argv[3]), directory.path());
    measure_presses(sway, argv[1], std::stoi(argv[4]), directory.path());
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test([&] { run(argc, argv); });
}
