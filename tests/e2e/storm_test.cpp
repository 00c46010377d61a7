// SPDX-License-Identifier: MIT
// An auto-clicker on "Generate Password": a press every 10 ms, far faster than the desktop shows
// windows, so that presses keep arriving inside the flushes of the actions already running. The
// program lives through it with a small stack and a bounded number of windows on screen, drains
// once the presses stop, answers the next press, writes one GRUX! line per overload seen, and
// ends with status 0 on Control+q in the middle of a storm. Then, run under strace, which slows
// every system call of each of its threads and so widens any race between the toolkit's threads
// and the windows' destruction, it lives through a storm in which the desktop closes every alarm
// window as it shows, as a user's close binding would.
// Prints the first storm's figures for docs/benchmarks.md as the table's samples.
//   storm_test PROGRAM     (the desktop is named by $DESKTOP; STORM_SECONDS: least length of the
//                           first storm, 15 by default)
#include "button_presses.h"
#include "check.h"
#include "proc_status.h"
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

namespace {

using namespace std::chrono_literals;
using namespace driver;
using check::expect;
using check::expect_equal;
using Clock = std::chrono::steady_clock;

constexpr milliseconds press_delay = 10ms;
constexpr milliseconds sample_every = 500ms;
constexpr milliseconds drain_bound = 240s;
// Bounds far above what the program needs and far below what unbounded nesting reaches: at this
// rate it took about 5 s for the stack to pass 1 MiB and the password pop-ups held open by nested
// actions to number in the hundreds.
constexpr long stack_bound_kib = 1024;
constexpr int open_password_bound = 40;
constexpr int alarm_bound = 240;
// Actions the first storm runs, however slow the machine and the desktop, within four minutes.
constexpr int actions_wanted = 100;
constexpr auto actions_bound = 240s;
// The storm under strace: presses, and the alarm windows closed after every second one.
constexpr int traced_presses = 200;

int on_screen(const std::vector<WindowSeen>& windows, const std::string& title)
{
    return int(std::ranges::count_if(windows, [&](const WindowSeen& window) {
        return window.title == title && window.mapped && !window.gone;
    }));
}

int made(Desktop& desktop, const std::string& title)
{
    return int(titled(desktop.windows(), title).size());
}

// Overloads so far, once every action has come to an end: each leaves its pop-up open.
int overloads(Desktop& desktop)
{
    const auto popups = titled(desktop.windows(), facts::popup_title);
    return int(std::ranges::count_if(
        popups, [](const WindowSeen& window) { return !window.gone.has_value(); }));
}

class Storm {
public:
    explicit Storm(Desktop& desktop) : desktop_(desktop) {}

    // Readies the button, so that every press reaches it, and presses it every 10 ms for `span`
    // or `most` times, whichever ends first (0: no end), sampling twice a second; `meanwhile` runs
    // once after `at`. Stops early once the program has ended. Where `closing_alarms`, the
    // program runs under strace, whose process has no figures of the program's, and the alarm
    // windows on screen are closed after every second press instead.
    void presses(milliseconds span, int most, bool closing_alarms, milliseconds at = 0ms,
                 const std::function<void()>& meanwhile = {})
    {
        desktop_.hold_button();
        const auto start = Clock::now();
        auto next_sample = start;
        bool done_meanwhile = !meanwhile;
        for (int press = 1;
             (most == 0 || press <= most) && (span == 0ms || Clock::now() - start < span) &&
             desktop_.app().running();
             ++press) {
            desktop_.press_held_button();
            if (closing_alarms && press % 2 == 0)
                close_alarms();
            if (!closing_alarms && Clock::now() >= next_sample) {
                sample();
                next_sample = Clock::now() + sample_every;
            }
            if (!done_meanwhile && Clock::now() - start >= at) {
                done_meanwhile = true;
                meanwhile();
            }
            desktop_.wait_until([] { return false; }, press_delay);
        }
        last_press = Clock::now();
    }

    // Fails the test unless the program is within its bounds; keeps the peaks. A program that has
    // ended, or is ending, has nothing left to measure: Control+q may end it at any moment, and
    // whether it should have ended is for the caller to check.
    void sample()
    {
        const std::optional<long> stack = proc_status::status_field(desktop_.app().pid(), "VmStk");
        if (!stack)
            return;
        peak_stack = std::max(peak_stack, *stack);
        expect(*stack <= stack_bound_kib, "the stack", "at most 1024 kiB",
               std::to_string(*stack) + " kiB");
        if (!desktop_.lists_windows())
            return;
        const auto windows = desktop_.windows();
        const int alarms = on_screen(windows, facts::alarm_title);
        // Every overload leaves its pop-up open and empty; the rest are pop-ups showing passwords.
        const int open_passwords =
            on_screen(windows, facts::popup_title) - process::line_count(desktop_.app().output());
        peak_alarms = std::max(peak_alarms, alarms);
        peak_open_passwords = std::max(peak_open_passwords, open_passwords);
        expect(alarms <= alarm_bound, "alarm windows on screen", "at most 240",
               std::to_string(alarms));
        expect(open_passwords <= open_password_bound, "password pop-ups on screen", "at most 40",
               std::to_string(open_passwords));
    }

    long peak_stack = 0;
    int peak_alarms = 0;
    int peak_open_passwords = 0;
    Clock::time_point last_press;

private:
    void close_alarms()
    {
        for (const WindowSeen& alarm : titled(desktop_.windows(), facts::alarm_title))
            if (alarm.mapped && !alarm.gone && closed_.insert(alarm.id).second)
                desktop_.close(alarm.id);
    }

    Desktop& desktop_;
    std::set<WindowId> closed_;
};

// Every action has run to its end: no alarm window left, 30 made for every pop-up an overload left
// open, and nothing has changed for a second, so no press is left to come. Returns the time the
// last change was seen.
Clock::time_point drain(Desktop& desktop, const std::string& when)
{
    std::string last;
    auto last_change = Clock::now();
    std::string tally;
    const bool drained = desktop.wait_until(
        [&] {
            if (!desktop.app().running())
                throw check::Failure(when + ": the program ended with " +
                                     process::describe(desktop.app().exit_status(0ms)) +
                                     "; standard error: " + desktop.app().errors().substr(0, 300));
            const auto windows = desktop.windows();
            const auto popups = titled(windows, facts::popup_title);
            const auto alarms = titled(windows, facts::alarm_title);
            const int open_popups = on_screen(windows, facts::popup_title);
            const int open_alarms = on_screen(windows, facts::alarm_title);
            tally = std::to_string(popups.size()) + " pop-ups made, " +
                    std::to_string(open_popups) + " open; " + std::to_string(alarms.size()) +
                    " alarm windows made, " + std::to_string(open_alarms) + " open; " +
                    std::to_string(process::line_count(desktop.app().output())) + " GRUX! lines";
            if (tally != last) {
                last = tally;
                last_change = Clock::now();
            }
            return open_alarms == 0 &&
                   int(alarms.size()) == facts::alarms_per_overload * open_popups &&
                   Clock::now() - last_change >= 1s;
        },
        drain_bound);
    expect(drained, when, "every action drained", tally);
    return last_change;
}

long milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return long(std::chrono::duration_cast<milliseconds>(to - from).count());
}

// Control+q in the middle of a storm, after 3 s of it.
void quit_in_storm(Desktop& desktop, Storm& storm)
{
    const int lines_before = process::line_count(desktop.app().output());
    storm.presses(30s, 0, false, 3s, [&] {
        storm.sample();
        if (desktop.lists_windows())
            desktop.keys_in(desktop.main_window(), {"Control_L", "q"});
        else
            desktop.keys({"Control_L", "q"});
    });
    const auto status = desktop.app().exit_status(30s);
    expect(status == 0, "Control+q during a storm", "status 0", process::describe(status));
    const int lines = process::line_count(desktop.app().output());
    expect(lines >= lines_before && desktop.app().output() == grux_lines(lines), "standard output",
           "only GRUX! lines", desktop.app().output().substr(0, 300));
    expect_equal(desktop.app().errors().substr(0, 300), std::string(), "standard error");
    std::puts("ok: Control+q during a storm");
}

// A figure of the storm for docs/benchmarks.md, one sample of it: "Storm of SECONDS s at 100
// clicks/s: NAME", SECONDS the storm's least length.
void print_figure(std::chrono::seconds storm_span, const std::string& name, const std::string& unit,
                  int decimals, double value)
{
    bench::print_samples("Storm of " + std::to_string(storm_span.count()) +
                             " s at 100 clicks/s: " + name,
                         unit, decimals, {value});
}

void measured_storm(Desktop& desktop)
{
    const char* seconds = std::getenv("STORM_SECONDS");
    const auto storm_span =
        std::chrono::seconds(seconds != nullptr && *seconds != '\0' ? std::stoi(seconds) : 15);
    Storm storm(desktop);

    // A slow machine (the sanitizer build, busy cores) runs fewer actions a second: where the
    // actions can be counted, the storm goes on until more than 100 have run, within four
    // minutes. A program that ends during it ends the storm, and fails the drain.
    const auto storm_start = Clock::now();
    storm.presses(storm_span, 0, false);
    while (desktop.lists_windows() && made(desktop, facts::popup_title) <= actions_wanted &&
           Clock::now() - storm_start < actions_bound && desktop.app().running())
        storm.presses(1s, 0, false);
    const long storm_seconds = milliseconds_between(storm_start, Clock::now()) / 1000;
    if (desktop.lists_windows()) {
        // Less the second of stillness.
        const long drain_ms =
            milliseconds_between(storm.last_press, drain(desktop, "after the storm"));
        const int actions = made(desktop, facts::popup_title);
        const int overloads_seen = overloads(desktop);
        expect_equal(process::line_count(desktop.app().output()), overloads_seen,
                     "GRUX! lines, against overloads");
        expect(actions > actions_wanted, "presses that reached the program", "more than 100",
               std::to_string(actions));
        const std::optional<long> peak_resident =
            proc_status::status_field(desktop.app().pid(), "VmHWM");
        expect(peak_resident.has_value(), "after the storm", "the program running", "it ended");
        std::printf("figures: a storm of %ld s, %d overloads\n", storm_seconds, overloads_seen);
        print_figure(storm_span, "actions run", "", 0, actions);
        print_figure(storm_span, "peak stack (VmStk)", "kiB", 0, double(storm.peak_stack));
        print_figure(storm_span, "peak memory (VmHWM)", "MiB", 1, double(*peak_resident) / 1024);
        print_figure(storm_span, "peak alarm windows on screen", "", 0, storm.peak_alarms);
        print_figure(storm_span, "peak password pop-ups on screen", "", 0,
                     storm.peak_open_passwords);
        print_figure(storm_span, "last click to drained", "ms", 0, double(std::max(0L, drain_ms)));

        // The next press is answered as before.
        const int before = made(desktop, facts::popup_title);
        desktop.press_button();
        expect(desktop.wait_until([&] { return made(desktop, facts::popup_title) > before; },
                                  facts::response_bound),
               "the press after the storm", "a pop-up", "none");
        std::puts("ok: the storm drained, one GRUX! line per overload, the next press answered");
    } else {
        expect(desktop.app().running(), "after the storm", "the program running",
               process::describe(desktop.app().exit_status(0ms)));
        std::printf("figures: a storm of %ld s\n", storm_seconds);
        print_figure(storm_span, "peak stack (VmStk)", "kiB", 0, double(storm.peak_stack));
        std::printf("skipped on %s: the windows on screen, the drain, the GRUX! lines against "
                    "overloads and the next press's pop-up, which this desktop does not show a "
                    "client\n",
                    desktop.name().c_str());
    }
    quit_in_storm(desktop, storm);
}

void traced_storm(Desktop& desktop, const std::string& program, const std::string& directory)
{
    desktop.start({"strace", "-f", "-qq", "-o", "/dev/null", program}, directory);
    Storm storm(desktop);
    storm.presses(0ms, traced_presses, true);
    drain(desktop, "after the storm under strace");
    const int popups = made(desktop, facts::popup_title);
    expect(popups >= 8, "pop-ups for 200 presses under strace", "8 or more",
           std::to_string(popups));
    const int overloads_seen = overloads(desktop);
    expect_equal(process::line_count(desktop.app().output()), overloads_seen,
                 "under strace, GRUX! lines against overloads");
    desktop.keys_in(desktop.main_window(), {"Control_L", "q"});
    const auto status = desktop.app().exit_status(30s);
    expect(status == 0, "Control+q after the storm under strace", "status 0",
           process::describe(status));
    expect_equal(desktop.app().errors().substr(0, 1000), std::string(),
                 "under strace, standard error");
    std::printf("ok: under strace, %d pop-ups and %d overloads for 200 presses, the alarm windows "
                "closed by the desktop\n",
                popups, overloads_seen);
}

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    desktop->start({program}, temp_directory.path());
    measured_storm(*desktop);
    if (desktop->lists_windows())
        traced_storm(*desktop, program, temp_directory.path());
    else
        std::printf("skipped on %s: the storm under strace with the alarm windows closed by the "
                    "desktop, which does not show a client its windows\n",
                    desktop->name().c_str());
    std::puts("PASS");
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test_of(argc, argv, run);
}
