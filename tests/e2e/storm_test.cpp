// SPDX-License-Identifier: MIT
// An auto-clicker on "Generate Password": a click every 10 ms, far faster than the window manager
// shows windows, so that presses keep arriving inside the flushes of the actions already running.
// The program lives through it with a small stack and a bounded number of windows on screen,
// drains once the clicks stop, answers the next press, writes one GRUX! line per overload seen,
// and ends with status 0 on Control+q in the middle of a storm.
// Prints the first storm's figures as NAME=VALUE pairs on a line after "figures:".
//   storm_test PROGRAM          STORM_SECONDS: least length of the first storm (15 by default)
#include "check.h"
#include "presses.h"
#include "proc_status.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace std::chrono_literals;
using namespace e2e;

constexpr milliseconds click_delay = 10ms;
constexpr milliseconds sample_every = 500ms;
// Bounds far above what the program needs and far below what unbounded nesting reaches: at this
// rate it took about 5 s for the stack to pass 1 MiB and the password pop-ups held open by nested
// actions to number in the hundreds.
constexpr long stack_bound_kib = 1024;
constexpr int open_password_bound = 40;
constexpr int alarm_bound = 240;

int on_screen(const Watch& watch, const std::string& title)
{
    const auto tops = watch.titled(title);
    return int(std::ranges::count_if(tops, [](const Top* top) { return top->on_screen; }));
}

class Storm {
public:
    Storm(Program& program, Presses& presses) : program_(program), presses_(presses) {}

    // Keeps the main window above the pop-ups, so that every click reaches the button, and
    // clicks it every 10 ms for `span`, sampling twice a second; `meanwhile` runs once after
    // `at`. Stops early once the program has ended.
    void clicks(milliseconds span, milliseconds at = 0ms,
                const std::function<void()>& meanwhile = {})
    {
        Desk& desk = program_.desk();
        desk.keep_above(program_.main_window());
        desk.point_at(program_.main_window(), main_width / 2, button_middle);
        const auto start = Clock::now();
        auto next_sample = start;
        bool done_meanwhile = !meanwhile;
        for (auto now = start; now - start < span && program_.app().running(); now = Clock::now()) {
            desk.click();
            if (now >= next_sample) {
                sample();
                next_sample = now + sample_every;
            }
            if (!done_meanwhile && now - start >= at) {
                done_meanwhile = true;
                meanwhile();
            }
            desk.pause(click_delay);
        }
    }

    // Fails the test unless the program is within its bounds; keeps the peaks. A program that has
    // ended, or is ending, has nothing left to measure: Control+q may end it at any moment, and
    // whether it should have ended is for the caller to check.
    void sample()
    {
        program_.desk().watch().catch_up();
        const Watch& watch = program_.desk().watch();
        const std::optional<long> stack = status_field(program_.app().pid(), "VmStk");
        if (!stack)
            return;
        const int alarms = on_screen(watch, alarm_title);
        // Every overload leaves its pop-up open and empty; the rest are pop-ups showing passwords.
        const int open_passwords =
            on_screen(watch, popup_title) - line_count(program_.app().output());
        peak_stack = std::max(peak_stack, *stack);
        peak_alarms = std::max(peak_alarms, alarms);
        peak_open_passwords = std::max(peak_open_passwords, open_passwords);
        expect(*stack <= stack_bound_kib, "the stack", "at most 1024 kiB",
               std::to_string(*stack) + " kiB; " + presses_.tally());
        expect(alarms <= alarm_bound, "alarm windows on screen", "at most 240",
               std::to_string(alarms) + "; " + presses_.tally());
        expect(open_passwords <= open_password_bound, "password pop-ups on screen", "at most 40",
               std::to_string(open_passwords) + "; " + presses_.tally());
    }

    long peak_stack = 0;
    int peak_alarms = 0;
    int peak_open_passwords = 0;

private:
    Program& program_;
    Presses& presses_;
};

// Every action has run to its end: no alarm window left, 30 made for every pop-up an overload
// left open, and nothing has changed for a second, so no press is left to come.
bool drained(const Program& program)
{
    const Watch& watch = program.desk().watch();
    const int alarms = program.made(alarm_title);
    const int overloads = program.made(popup_title) - program.destroyed(popup_title);
    const auto& records = watch.records();
    const auto last_change =
        std::ranges::find_if(records.rbegin(), records.rend(),
                             [](const Record& record) { return record.change != Change::clicked; });
    return program.destroyed(alarm_title) == alarms && alarms == alarms_per_overload * overloads &&
           (last_change == records.rend() || watch.now() - last_change->time >= 1000);
}

void run(const std::string& program_path)
{
    const char* seconds = std::getenv("STORM_SECONDS");
    const int storm_seconds = seconds != nullptr && *seconds != '\0' ? std::stoi(seconds) : 15;
    const Scratch scratch;
    Desk desk;
    Program program(desk, {program_path}, scratch.path());
    Presses presses(program);
    Storm storm(program, presses);

    // A slow machine (the sanitizer build, busy cores) runs fewer actions a second: the storm goes
    // on until more than 100 have run, within two minutes. A program that ends during it ends the
    // storm, and fails the wait for the drain.
    const auto storm_start = Clock::now();
    storm.clicks(std::chrono::seconds(storm_seconds));
    while (program.made(popup_title) <= 100 && Clock::now() - storm_start < 120s &&
           program.app().running())
        storm.clicks(1s);
    const int storm_seconds_run =
        int(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - storm_start).count());
    const Time last_click = desk.watch().catch_up();
    expect(desk.wait_until(
               [&] {
                   presses.alive();
                   return drained(program);
               },
               120s),
           "after the storm", "every action drained", presses.tally());
    // Less the second of stillness.
    const long drain_ms = long(desk.watch().now()) - long(last_click) - 1000;
    const int overloads = program.made(popup_title) - program.destroyed(popup_title);
    expect_equal(line_count(program.app().output()), overloads, "GRUX! lines, against overloads");
    expect(program.made(popup_title) > 100, "presses that reached the program", "more than 100",
           presses.tally());
    const std::optional<long> peak_resident = status_field(program.app().pid(), "VmHWM");
    expect(peak_resident.has_value(), "after the storm", "the program running", presses.tally());
    std::printf("figures: storm_seconds=%d actions=%d overloads=%d peak_stack_kib=%ld "
                "peak_resident_kib=%ld peak_alarms_on_screen=%d peak_passwords_on_screen=%d "
                "drain_ms=%ld\n",
                storm_seconds_run, program.made(popup_title), overloads, storm.peak_stack,
                *peak_resident, storm.peak_alarms, storm.peak_open_passwords, drain_ms);

    // The next press is answered as before.
    const int before = program.made(popup_title);
    program.focus_main_window();
    program.click_button();
    expect(desk.wait_until([&] { return program.made(popup_title) > before; }, 20s),
           "the press after the storm", "a pop-up", presses.tally());

    // Control+q in the middle of another storm.
    const int lines_before = line_count(program.app().output());
    storm.clicks(30s, 3s, [&] {
        storm.sample();
        desk.activate(program.main_window());
        desk.keys({"Control_L", "q"});
    });
    const auto status = program.app().exit_status(30s);
    expect(status == 0, "Control+q during a storm", "status 0", describe(status));
    const int lines = line_count(program.app().output());
    expect(lines >= lines_before && program.grux_lines(lines), "standard output",
           "only GRUX! lines", program.app().output().substr(0, 300));
    expect_equal(program.app().errors().substr(0, 300), std::string(), "standard error");
    std::puts("PASS");
}

} // namespace

int main(int argc, char** argv)
{
    return run_test_of(argc, argv, run);
}
