// SPDX-License-Identifier: MIT
// Works the real program as a person would and checks what its windows, its standard output and
// its exit status show. Runs on a display of its own (x_session.sh):
//   x_driver SCENARIO COMMAND...
// COMMAND starts the program. SCENARIO is one of:
//   monkey                   a bounded run of random presses, closes, resizes and stray keys
//   presses                  presses one at a time until passwords and overloads were shown
//   window-class             the main window's class, then Control+q
// Prints its figures as NAME=VALUE lines; exits 1 with the reason on standard error on a fault.
#include "check.h"
#include "program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace xkit;

// Input the program has yet to handle shows within this long once its windows are still. The
// server's record cannot tell it sooner: it shows an event delivered, not the program reading it,
// and whether a key reaches the button is for the program's focus to decide.
constexpr Time quiet_ms = 1000;

unsigned number_from_environment(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? unsigned(std::stoul(text)) : fallback;
}

// The random choices of a run are the same for the same seed; a failure names it.
unsigned seed()
{
    return number_from_environment("MONKEY_SEED", 20240611);
}

void report(std::string_view name, long long value)
{
    std::printf("%.*s=%lld\n", int(name.size()), name.data(), value);
}

// What the watch and standard output tell of the program's alarm windows and pop-ups. Each
// overload writes one "GRUX!" line before its alarm windows and leaves its pop-up open; so the
// pop-ups open are all empty exactly when there are as many as the lines less those closed here.
class Windows {
public:
    explicit Windows(const Program& program) : program_(program), watch_(program.desk().watch()) {}

    int alarms_opened() const { return int(watch_.titled(alarm_title).size()); }
    std::vector<const Top*> popups() const { return watch_.titled(popup_title); }
    int overloads() const { return line_count(program_.app().output()); }
    // Windows titled `title` now on screen.
    std::vector<Window> shown(const std::string& title) const
    {
        std::vector<Window> found;
        for (const Top* top : watch_.titled(title))
            if (top->on_screen)
                found.push_back(top->window);
        return found;
    }
    // The pop-ups left open by overloads and not closed here, once they are all on screen and no
    // password pop-up is open; nothing before.
    std::optional<std::vector<Window>> empty_popups() const
    {
        std::vector<Window> open;
        for (const Top* top : popups())
            if (!top->gone && !closed_.contains(top->window)) {
                if (!top->on_screen)
                    return std::nullopt;
                open.push_back(top->window);
            }
        if (int(open.size() + closed_.size()) != overloads())
            return std::nullopt;
        return open;
    }
    // Asks the window manager to close an empty pop-up, which then counts as its overload's.
    void close(Desk& desk, Window popup)
    {
        closed_.insert(popup);
        desk.close(popup);
    }
    const std::set<Window>& closed() const { return closed_; }
    // Every overload has opened its 30 alarm windows and closed them again, the pop-ups closed here
    // are gone, the others open are the overloads' and on screen, and nothing has changed for a
    // while.
    bool settled() const
    {
        const auto alarms = watch_.titled(alarm_title);
        return int(alarms.size()) == alarms_per_overload * overloads() &&
               std::ranges::all_of(alarms, [](const Top* top) { return top->gone; }) &&
               std::ranges::all_of(closed_, [&](Window popup) { return gone(popup); }) &&
               empty_popups() && quiet_for(quiet_ms);
    }
    bool gone(Window window) const { return watch_.find(window)->gone; }

private:
    // No alarm window or pop-up made, shown, hidden or closed for `span_ms`.
    bool quiet_for(Time span_ms) const
    {
        const auto& records = watch_.records();
        for (auto record = records.rbegin();
             record != records.rend() && watch_.now() - record->time < span_ms; ++record)
            if (record->title == alarm_title || record->title == popup_title ||
                (record->change == Change::created && record->window != program_.main_window()))
                return false;
        return true;
    }

    const Program& program_;
    const Watch& watch_;
    std::set<Window> closed_;
};

// The pop-ups on screen: when each was made and mapped, by the server's clock, and whether it
// shows a password.
std::string popups_left(const Desk& desk, const Windows& windows)
{
    std::string found = "pop-ups on screen:";
    for (const Window window : windows.shown(popup_title)) {
        const Top& top = *desk.watch().find(window);
        found += " made at " + std::to_string(top.created) + " ms, mapped at " +
                 std::to_string(*top.mapped) + " ms" +
                 (shows(desk.capture(window), 0x00ff88) ? " with a password;" : ";");
    }
    return found;
}

void settle(Program& program, const Windows& windows)
{
    expect(program.desk().wait_until([&] { return windows.settled(); }, 120s), "settling",
           "30 alarm windows per GRUX! line, all closed, and only empty pop-ups open",
           std::to_string(windows.alarms_opened()) + " alarm windows opened, " +
               std::to_string(windows.shown(alarm_title).size()) + " on screen, " +
               std::to_string(windows.overloads()) + " GRUX! lines; " +
               popups_left(program.desk(), windows));
}

// Presses the button once earlier presses have come to an end; returns the pop-up that this press
// opened, the first one the server made after the press, or None. A key press may go to a pop-up
// that the window manager focused instead of the main window.
Window press(Program& program)
{
    const Windows windows(program);
    const std::size_t before = windows.popups().size();
    program.press_button(2s);
    if (!program.desk().wait_until([&] { return windows.popups().size() > before; }, 5s))
        return None;
    return windows.popups()[before]->window;
}

enum class Outcome { password, overload };

// Presses until a press opens a pop-up, then waits until the pop-up closes itself (a password) or
// the first alarm window of an overload opens.
Outcome press_and_see(Program& program)
{
    const Windows windows(program);
    const int alarms = windows.alarms_opened();
    Window popup = None;
    for (int attempt = 0; (popup = press(program)) == None; ++attempt)
        expect(attempt < 20, "pressing", "a pop-up within 20 presses", "none");
    expect(program.desk().wait_until(
               [&] { return windows.gone(popup) || windows.alarms_opened() > alarms; },
               response_bound),
           "after a press", "its pop-up closed or alarm windows", "neither");
    return windows.alarms_opened() > alarms ? Outcome::overload : Outcome::password;
}

// The program ended with status 0, all its "GRUX!" lines on standard output, nothing on error.
void expect_clean_end(Program& program, std::optional<int> status, int overloads)
{
    expect(status == 0, "the end", "status 0", describe(status));
    expect(program.grux_lines(overloads), "standard output",
           std::to_string(overloads) + " lines GRUX!", program.app().output().substr(0, 300));
    expect_equal(program.app().errors().substr(0, 300), std::string(), "standard error");
}

void monkey(Program& program)
{
    Desk& desk = program.desk();
    Windows windows(program);
    const unsigned events = number_from_environment("MONKEY_EVENTS", 400);
    std::mt19937 random(seed());
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Control+Shift+Q is bound to nothing and must not quit; keys bound by the window manager
    // (with Alt or the logo key) are left out, and Control+q is never pressed.
    const std::vector<std::vector<std::string>> stray_keys{{"Control_L", "Shift_L", "q"},
                                                           {"Control_L", "Shift_L", "q"},
                                                           {"q"},
                                                           {"Shift_L", "q"},
                                                           {"a"},
                                                           {"space"},
                                                           {"Return"},
                                                           {"Escape"},
                                                           {"Tab"},
                                                           {"Control_L", "w"}};

    long long presses = 0;
    long long clicks = 0;
    int lines_seen = 0;
    long long nested = 0;
    long long presses_in_overload = 0;
    long long closes = 0;
    long long resizes = 0;
    long long keys = 0;
    for (unsigned event = 0; event < events; ++event) {
        desk.watch().catch_up();
        const bool flashing = !windows.shown(alarm_title).empty();
        const int roll = std::uniform_int_distribution(0, 99)(random);
        if (roll < (flashing ? 45 : 35)) {
            presses_in_overload += flashing;
            ++presses;
            clicks += program.press_button(300ms);
        } else if (roll < 65) {
            // An alarm window while they flash; otherwise an empty pop-up, once every pop-up open
            // is one (a password pop-up is left alone, so that the count of those left adds up).
            const std::vector<Window> alarms = windows.shown(alarm_title);
            std::vector<Window> popups;
            if (alarms.empty())
                desk.wait_until(
                    [&] {
                        return !(popups = windows.empty_popups().value_or(std::vector<Window>{}))
                                    .empty();
                    },
                    2s);
            if (!alarms.empty())
                desk.close(alarms[pick(alarms.size())]);
            else if (!popups.empty())
                windows.close(desk, popups[pick(popups.size())]);
            closes += !alarms.empty() || !popups.empty();
        } else if (roll < 80) {
            desk.keys(stray_keys[pick(stray_keys.size())]);
            ++keys;
        } else if (roll < 90) {
            desk.resize(program.main_window(), std::uniform_int_distribution(300, 700)(random),
                        std::uniform_int_distribution(160, 600)(random));
            ++resizes;
        } else {
            desk.pause(milliseconds(std::uniform_int_distribution(100, 600)(random)));
        }
        desk.pause(milliseconds(std::uniform_int_distribution(0, 30)(random)));
        // An overload that began before the earlier ones had opened all their alarm windows ran
        // nested in them; seen at this pace, a lower bound.
        for (const int lines = line_count(program.app().output()); lines_seen < lines; ++lines_seen)
            nested += windows.alarms_opened() < alarms_per_overload * lines_seen;
    }
    settle(program, windows);

    expect(press(program) != None, "a press after the run", "a pop-up", "none");
    settle(program, windows);

    const int alarms = windows.alarms_opened();
    expect(alarms % alarms_per_overload == 0, "alarm windows opened", "30 per overload",
           std::to_string(alarms));
    const int overloads = alarms / alarms_per_overload;
    for (const Window window : windows.closed())
        expect(windows.gone(window), "an empty pop-up closed by the window manager", "gone",
               "still there");
    const auto left = windows.shown(popup_title).size();
    expect(left + windows.closed().size() == std::size_t(overloads),
           "empty pop-ups left and closed", std::to_string(overloads) + ", one per overload",
           std::to_string(left) + " left and " + std::to_string(windows.closed().size()) +
               " closed; " + std::to_string(line_count(program.app().output())) + " GRUX! lines; " +
               popups_left(desk, windows));
    // The same from a fresh look at the window tree rather than from the records of the server.
    expect_equal(desk.viewable_now(popup_title), int(left), "pop-ups on screen in the window tree");
    expect_equal(desk.viewable_now(alarm_title), 0, "alarm windows on screen in the window tree");
    expect_equal(program.main_title_now(), overloads > 0 ? overload_title : main_title,
                 "the main window's title");
    expect(program.app().running(), "after the run", "the program running", "it ended");
    report("seed", seed());
    report("events", events);
    report("presses", presses + 1);
    report("clicks", clicks);
    report("presses_in_overload", presses_in_overload);
    report("popups_opened", (long long)windows.popups().size());
    report("closes", closes);
    report("empty_popups_closed", (long long)windows.closed().size());
    report("resizes", resizes);
    report("stray_keys", keys);
    report("overloads", overloads);
    report("nested_overloads_seen", nested);
    report("empty_popups_left", (long long)left);
    expect_clean_end(program, program.quit_with_control_q(), overloads);
}

void presses(Program& program)
{
    const Windows windows(program);
    int passwords = 0;
    int overloads = 0;
    int presses = 0;
    for (; overloads < 2 || passwords < 10; ++presses) {
        expect(presses < 400, "pressing", "2 overloads and 10 passwords in 400 presses",
               std::to_string(overloads) + " and " + std::to_string(passwords));
        if (press_and_see(program) == Outcome::password) {
            ++passwords;
        } else {
            ++overloads;
            settle(program, windows);
        }
    }
    report("presses", presses);
    report("passwords", passwords);
    report("overloads", overloads);
    program.expect_quit("at the end");
}

void window_class(Program& program)
{
    std::printf("window_class=%s\n", program.desk().window_class(program.main_window()).c_str());
    program.expect_quit("at the end");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: x_driver SCENARIO COMMAND...\n", stderr);
        return 2;
    }
    const std::string scenario = argv[1];
    const std::vector<std::string> command(argv + 2, argv + argc);
    const Scratch scratch;
    const int status = run_test([&] {
        Desk desk;
        Program program(desk, command, scratch.path());
        if (scenario == "monkey")
            monkey(program);
        else if (scenario == "presses")
            presses(program);
        else if (scenario == "window-class")
            window_class(program);
        else
            throw Failure("unknown scenario " + scenario);
    });
    if (status != 0)
        std::fprintf(stderr, "in %s, MONKEY_SEED=%u\n", scenario.c_str(), seed());
    return status;
}
