// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "program.h"
#include "screen_recorder.h"
#include "screen_tests.h"
#include "started.h"
#include "table.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

using namespace std::chrono_literals;

// Ample for a whole overload, 30 windows of a quarter second, on a busy machine.
constexpr auto press_bound = 60s;
// Long enough for the program to draw the button under the pointer before the first press.
constexpr auto settle = 500ms;

struct Samples {
    std::vector<double> latency;
    std::vector<double> password_life;
    std::vector<double> alarm_life;
    std::vector<double> to_last_alarm_mapped;
    std::vector<double> to_last_alarm_drawn;
    std::vector<double> to_last_alarm_gone;
};

// The windows titled `title` among those made from index `from` of the window log's list on.
std::vector<const x11::LoggedWindow*> made_since(const x11::WindowLog& window_log, std::size_t from,
                                                 const std::string& title)
{
    std::vector<const x11::LoggedWindow*> found;
    for (std::size_t i = from; i < window_log.tops().size(); ++i)
        if (window_log.tops()[i].title == title)
            found.push_back(&window_log.tops()[i]);
    return found;
}

// When the window left the screen: unmapped, or destroyed unmapped.
std::optional<Time> gone(const x11::LoggedWindow& top)
{
    return top.unmapped ? top.unmapped : top.destroyed;
}

// When the screen first showed `window`, as `screen` saw it.
std::optional<Time> first_shown(const x11::ScreenRecorder& screen, Window window)
{
    for (const x11::ScreenRecord& record : screen.records())
        if (record.window == window)
            return record.first_shown;
    return std::nullopt;
}

// One press, followed until every window it opened is gone again; records its times in
// `samples` and returns whether it overloaded. With `screen`, when the last alarm window's pixels
// were on the screen in place of when it was mapped.
bool press(X11Display& x11, Samples& samples, const x11::ScreenRecorder* screen = nullptr)
{
    const x11::WindowLog& window_log = x11.window_log();
    const std::size_t from = window_log.tops().size();
    const std::size_t records_from = window_log.records().size();
    x11.click();
    const auto mapped = [&] {
        const auto popups = made_since(window_log, from, x11::popup_title);
        return !popups.empty() && popups.front()->mapped;
    };
    if (!x11.wait_until(mapped, press_bound))
        throw std::runtime_error("a press showed no password pop-up");
    const x11::LoggedWindow& popup = *made_since(window_log, from, x11::popup_title).front();
    const auto clicked =
        std::ranges::find(window_log.records().begin() + long(records_from),
                          window_log.records().end(), x11::Change::clicked, &x11::Record::change);
    const Time pressed = clicked->time;
    samples.latency.push_back(double(*popup.mapped - pressed));

    // A pop-up gone with no alarm was a password; an overload leaves its pop-up open and empty.
    const auto over = [&] {
        const auto alarms = made_since(window_log, from, x11::alarm_title);
        if (alarms.empty())
            return gone(popup).has_value();
        return alarms.size() >= x11::alarms_per_overload &&
               std::ranges::all_of(
                   alarms, [](const x11::LoggedWindow* top) { return gone(*top).has_value(); });
    };
    if (!x11.wait_until(over, press_bound))
        throw std::runtime_error("the windows of a press did not all go away");

    const auto alarms = made_since(window_log, from, x11::alarm_title);
    if (alarms.empty()) {
        samples.password_life.push_back(double(*gone(popup) - *popup.mapped));
        return false;
    }
    Time last_gone = pressed;
    for (const x11::LoggedWindow* alarm : alarms) {
        samples.alarm_life.push_back(double(*gone(*alarm) - *alarm->mapped));
        last_gone = std::max(last_gone, *gone(*alarm));
    }
    const x11::LoggedWindow& last = *alarms[x11::alarms_per_overload - 1];
    // With the screen recorder at work, the mapped time is not the program's own pace.
    if (screen == nullptr)
        samples.to_last_alarm_mapped.push_back(double(*last.mapped - pressed));
    // Where the last alarm window lies on one just like it, the screen shows no change.
    else if (const std::optional<Time> shown = first_shown(*screen, last.window);
             shown && *shown >= *last.mapped)
        samples.to_last_alarm_drawn.push_back(double(*shown - pressed));
    samples.to_last_alarm_gone.push_back(double(last_gone - pressed));

    // Closed as a user would, so that the next press starts from the main window alone.
    x11.delete_window(popup.window);
    if (!x11.wait_until([&] { return gone(popup).has_value(); }, press_bound))
        throw std::runtime_error("the empty pop-up of an overload did not close");
    return true;
}

Started start_for_presses(X11Display& x11, const std::string& program)
{
    Started app = start(x11, program);
    x11.point_at(app.main_window, x11::main_width / 2, x11::button_middle);
    x11.pause(settle);
    return app;
}

void print_overloads(const Samples& samples, const std::string& setting, bool with_goal)
{
    const std::string mapped = "Overload " + setting + ": press to 30th alarm window mapped";
    print_samples(mapped, "ms", 1, samples.to_last_alarm_mapped);
    if (with_goal)
        print_goal(mapped, "≤ 150 ms (median)", "median <= 150");
    print_samples("Overload " + setting + ": press to last alarm window gone", "ms", 1,
                  samples.to_last_alarm_gone);
}

} // namespace

void press_figures(const std::string& program, int runs, int presses)
{
    X11Display x11;
    Samples samples;
    std::vector<double> idle_peak;
    std::vector<double> pressed_peak;
    std::vector<double> growth;
    std::vector<double> kept;
    for (int run = 0; run < runs; ++run) {
        const Started app = start_for_presses(x11, program);
        const pid_t pid = app.program->pid();
        const long peak_before = status_value(pid, "VmHWM");
        const long resident_before = status_value(pid, "VmRSS");
        for (int i = 0; i < presses; ++i)
            press(x11, samples);
        x11.pause(settle);
        const long peak_after = status_value(pid, "VmHWM");
        const long resident_after = status_value(pid, "VmRSS");
        idle_peak.push_back(double(peak_before) / 1024);
        pressed_peak.push_back(double(peak_after) / 1024);
        growth.push_back(double(peak_after - peak_before) / 1024);
        kept.push_back(double(resident_after - resident_before) / 1024);
    }

    const std::string after = "after " + std::to_string(presses) + " presses";
    print_samples("Peak memory (VmHWM) before the presses", "MiB", 1, idle_peak);
    print_samples("Peak memory (VmHWM) " + after, "MiB", 1, pressed_peak);
    print_samples("Peak memory growth " + after, "MiB", 2, growth);
    const std::string back = "Resident memory (VmRSS) growth " + after + ", windows closed";
    print_samples(back, "MiB", 2, kept);
    print_goal(back, "< 1.5 MiB in every run", "most < 1.5");
    print_samples("Press to \"Your Password\" pop-up mapped", "ms", 1, samples.latency);
    const std::string password = "Password pop-up lifetime, mapped to gone (10 ms asked)";
    print_samples(password, "ms", 1, samples.password_life);
    print_goal(password, "median 10–20 ms", "median >= 10 median <= 20");
    const std::string alarm = "Alarm window lifetime, mapped to gone (250 ms asked)";
    print_samples(alarm, "ms", 1, samples.alarm_life);
    print_goal(alarm, "median 250–265 ms, none under 250 ms",
               "median >= 250 median <= 265 least >= 250");
    print_overloads(samples, "on plain Xvfb", true);
}

void overload_figures(const std::string& program, int overloads, const std::string& setting)
{
    X11Display x11;
    Samples samples;
    const Started app = start_for_presses(x11, program);
    for (int staged = 0; staged < overloads;)
        staged += press(x11, samples);
    print_overloads(samples, setting, false);
}

void overload_floor_figures(const std::string& program, const std::string& floor, int overloads,
                            const std::string& setting, double goal)
{
    X11Display x11;
    Samples of_program;
    Samples of_floor;
    // The program and the floor in turns, so that both see the same load; the floor's first
    // overload, in a cold start, is left out of its figures. The screen recorder reads every
    // window the server draws and so competes with the program for the server and the cores:
    // the mapped figures come from rounds without it, the drawn ones from rounds with it.
    const auto take_turns = [&](const x11::ScreenRecorder* screen) {
        {
            const Started app = start_for_presses(x11, program);
            for (int staged = 0; staged < overloads / 2;)
                staged += press(x11, of_program, screen);
        }
        const Started bare = start_for_presses(x11, floor);
        Samples cold;
        press(x11, cold, screen);
        for (int staged = 0; staged < overloads / 2; ++staged)
            press(x11, of_floor, screen);
    };
    for (int round = 0; round < 2; ++round) {
        take_turns(nullptr);
        const x11::ScreenRecorder screen(
            {{x11::alarm_title, x11::window_tests(facts::alarm_background, facts::alarm_text)}});
        take_turns(&screen);
    }
    const std::string overload =
        "Overload " + setting + ", beside the floor: press to 30th alarm window ";
    print_samples(overload + "mapped", "ms", 1, of_program.to_last_alarm_mapped);
    if (!of_program.to_last_alarm_drawn.empty())
        print_samples(overload + "drawn", "ms", 1, of_program.to_last_alarm_drawn);
    print_samples(overload + "mapped, Xlib floor (warm)", "ms", 1, of_floor.to_last_alarm_mapped);
    if (!of_floor.to_last_alarm_drawn.empty())
        print_samples(overload + "drawn, Xlib floor (warm)", "ms", 1, of_floor.to_last_alarm_drawn);
    const std::string ratio = overload + "mapped, program ÷ floor (medians)";
    print_ratio(ratio, overload + "mapped", overload + "mapped, Xlib floor (warm)");
    std::ostringstream wanted;
    wanted << "≤ " << goal << "× the floor";
    std::ostringstream test;
    test << "median <= " << goal;
    print_goal(ratio, wanted.str(), test.str());
}

} // namespace bench
