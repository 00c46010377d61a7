// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "started.h"
#include "table.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

using namespace std::chrono_literals;

// Windows are told apart by these titles alone; one that differed from the program's would leave
// press waiting until its deadline, and then throwing.
const std::string password_title = "Your Password";
const std::string alarm_title = "GRUX!";
// How many alarm windows must have been shown before an overload can count as over; it also picks
// the window whose mapping is timed.
constexpr std::size_t alarm_count = 30;
// Ample for a whole overload, 30 windows of a quarter second, on a busy machine.
constexpr auto press_bound = 60s;
// The middle of the button, in the main window.
constexpr int button_x = 250;
constexpr int button_y = 90;
// Long enough for the program to draw the button under the pointer before the first press.
constexpr auto settle = 500ms;

// All in milliseconds and pooled over presses: latency gains one value per press, password_life
// one per press that gave a password, alarm_life one per alarm window, and the last two one per
// overload.
struct Samples {
    std::vector<double> latency;
    std::vector<double> password_life;
    std::vector<double> alarm_life;
    std::vector<double> to_last_alarm_mapped;
    std::vector<double> to_last_alarm_gone;
};

// Each search resumes one past the last hit, so no window is listed twice and the indices come out
// in ascending order.
std::vector<std::size_t> alarms_since(const XWatch& watch, std::size_t from)
{
    std::vector<std::size_t> found;
    for (auto i = watch.find(alarm_title, from); i; i = watch.find(alarm_title, *i + 1))
        found.push_back(*i);
    return found;
}

// One press, followed until every window it opened is gone again; records its times in
// `samples` and returns whether it overloaded.
bool press(XWatch& watch, Samples& samples)
{
    // Taken before the click, so that windows of earlier presses, which stay in the list under the
    // same titles, are not found again.
    const std::size_t from = watch.shown().size();
    const auto pressed = watch.click();
    // One deadline serves both waits below: time spent waiting for the pop-up is taken from the 60
    // s.
    const auto deadline = pressed + press_bound;
    const auto& shown = watch.shown();

    std::optional<std::size_t> popup;
    // The condition also stores the index it finds, so popup is set once the wait succeeds.
    if (!watch.wait_until([&] { return (popup = watch.find(password_title, from)).has_value(); },
                          deadline))
        throw std::runtime_error("a press showed no password pop-up");
    samples.latency.push_back(milliseconds(shown[*popup].mapped - pressed));

    // A pop-up gone with no alarm was a password; an overload leaves its pop-up open and empty.
    const auto over = [&] {
        const auto alarms = alarms_since(watch, from);
        if (alarms.empty())
            return shown[*popup].gone.has_value();
        // The count matters as much as the closing: with 12 alarms shown and all 12 gone, later
        // ones may still be to come, and the overload is not over.
        return alarms.size() >= alarm_count &&
               std::all_of(alarms.begin(), alarms.end(),
                           [&](std::size_t i) { return shown[i].gone.has_value(); });
    };
    if (!watch.wait_until(over, deadline))
        throw std::runtime_error("the windows of a press did not all go away");

    const auto alarms = alarms_since(watch, from);
    if (alarms.empty()) {
        samples.password_life.push_back(milliseconds(*shown[*popup].gone - shown[*popup].mapped));
        return false;
    }
    // Takes the latest closing of all, since the last window shown need not be the last to go.
    Clock::time_point last_gone = pressed;
    for (const std::size_t i : alarms) {
        samples.alarm_life.push_back(milliseconds(*shown[i].gone - shown[i].mapped));
        last_gone = std::max(last_gone, *shown[i].gone);
    }
    // Index 29, the 30th alarm shown; the wait above has made sure that it exists.
    samples.to_last_alarm_mapped.push_back(
        milliseconds(shown[alarms[alarm_count - 1]].mapped - pressed));
    samples.to_last_alarm_gone.push_back(milliseconds(last_gone - pressed));

    // Closed as a user would, so that the next press starts from the main window alone.
    watch.request_close(shown[*popup].id);
    // Counts a fresh 60 s from now, as the overload may have used up much of the first deadline.
    if (!watch.wait_until([&] { return shown[*popup].gone.has_value(); },
                          Clock::now() + press_bound))
        throw std::runtime_error("the empty pop-up of an overload did not close");
    return true;
}

// Leaves the pointer resting on the button, so press only has to click. The program keeps running
// until the caller passes its pid to end.
Started start_for_presses(XWatch& watch, const std::string& program)
{
    const Started app = start(watch, program);
    watch.point_at(app.main_window, button_x, button_y);
    pause(watch, settle);
    return app;
}

void print_overload_rows(const Samples& samples, const std::string& setting, bool with_goal)
{
    const Summary mapped = summarise(samples.to_last_alarm_mapped);
    if (with_goal)
        print_row("Overload " + setting + ": press to 30th alarm window mapped", mapped, "ms", 1,
                  "≤ 150 ms (median)", mapped.median <= 150);
    else
        print_row("Overload " + setting + ": press to 30th alarm window mapped", mapped, "ms", 1);
    print_row("Overload " + setting + ": press to last alarm window gone",
              summarise(samples.to_last_alarm_gone), "ms", 1);
}

} // namespace

// Press times are pooled over all runs while memory gives one value per run: 3 runs of 40 presses
// make 120 latencies but 3 peaks.
void press_figures(const std::string& program, int runs, int presses)
{
    XWatch watch;
    Samples samples;
    std::vector<double> idle_peak;
    std::vector<double> pressed_peak;
    std::vector<double> growth;
    std::vector<double> kept;
    for (int run = 0; run < runs; ++run) {
        const Started app = start_for_presses(watch, program);
        // Read before the first press, as the baseline for both growth figures. VmHWM is a
        // high-water mark, while VmRSS can fall again, so `kept` may come out negative.
        const long peak_before = status_value(app.pid, "VmHWM");
        const long resident_before = status_value(app.pid, "VmRSS");
        for (int i = 0; i < presses; ++i)
            press(watch, samples);
        // Gives the program time to finish its work after the last window has gone, before its
        // resident memory is read.
        pause(watch, settle);
        const long peak_after = status_value(app.pid, "VmHWM");
        const long resident_after = status_value(app.pid, "VmRSS");
        // Must follow the readings, which need the process alive.
        end(app.pid);
        idle_peak.push_back(double(peak_before) / 1024);
        pressed_peak.push_back(double(peak_after) / 1024);
        growth.push_back(double(peak_after - peak_before) / 1024);
        kept.push_back(double(resident_after - resident_before) / 1024);
    }

    const Summary back = summarise(kept);
    const Summary password = summarise(samples.password_life);
    const Summary alarm = summarise(samples.alarm_life);
    const std::string after = "after " + std::to_string(presses) + " presses";
    print_row("Peak memory (VmHWM) before the presses", summarise(idle_peak), "MiB", 1);
    print_row("Peak memory (VmHWM) " + after, summarise(pressed_peak), "MiB", 1);
    print_row("Peak memory growth " + after, summarise(growth), "MiB", 2);
    print_row("Resident memory (VmRSS) growth " + after + ", windows closed", back, "MiB", 2,
              "< 1.5 MiB in every run", back.max < 1.5);
    print_row("Press to \"Your Password\" pop-up mapped", summarise(samples.latency), "ms", 1);
    print_row("Password pop-up lifetime, mapped to gone (10 ms asked)", password, "ms", 1,
              "median 10–20 ms", password.median >= 10 && password.median <= 20);
    print_row("Alarm window lifetime, mapped to gone (250 ms asked)", alarm, "ms", 1,
              "median 250–265 ms, none under 250 ms",
              alarm.median >= 250 && alarm.median <= 265 && alarm.min >= 250);
    print_overload_rows(samples, "on plain Xvfb", true);
}

void overload_figures(const std::string& program, int overloads, const std::string& setting)
{
    XWatch watch;
    Samples samples;
    const Started app = start_for_presses(watch, program);
    // press returns true only for an overload, which adds 1; a press that gave a password adds 0,
    // so the loop makes as many presses as it takes.
    for (int staged = 0; staged < overloads;)
        staged += press(watch, samples);
    end(app.pid);
    print_overload_rows(samples, setting, false);
}

} // namespace bench
