// SPDX-License-Identifier: MIT
// Works the real program as a person would and checks what its windows, its standard output and
// its exit status show. Runs on a display of its own (x_session.sh):
//   x_driver SCENARIO COMMAND...
// COMMAND starts the program. SCENARIO is one of:
//   presses                  presses one at a time until passwords and overloads were shown
//   window-class             the main window's class, then Control+q
// Prints its figures as NAME=VALUE lines; exits 1 with the reason on standard error on a fault.
#include "check.h"
#include "program.h"

#include <algorithm>
#include <cstdio>
#include <optional>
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

void report(std::string_view name, long long value)
{
    std::printf("%.*s=%lld\n", int(name.size()), name.data(), value);
}

// What the watch and standard output tell of the program's alarm windows and pop-ups. Each
// overload writes one "GRUX!" line before its alarm windows and leaves its pop-up open; so the
// pop-ups open are all empty exactly when there are as many as the lines.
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
    // The pop-ups left open by overloads, once they are all on screen and no password pop-up is
    // open; nothing before.
    std::optional<std::vector<Window>> empty_popups() const
    {
        std::vector<Window> open;
        for (const Top* top : popups())
            if (!top->gone) {
                if (!top->on_screen)
                    return std::nullopt;
                open.push_back(top->window);
            }
        if (int(open.size()) != overloads())
            return std::nullopt;
        return open;
    }
    // Every overload has opened its 30 alarm windows and closed them again, the pop-ups open are
    // the overloads' and on screen, and nothing has changed for a while.
    bool settled() const
    {
        const auto alarms = watch_.titled(alarm_title);
        return int(alarms.size()) == alarms_per_overload * overloads() &&
               std::ranges::all_of(alarms, [](const Top* top) { return top->gone; }) &&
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
    return run_test([&] {
        Desk desk;
        Program program(desk, command, scratch.path());
        if (scenario == "presses")
            presses(program);
        else if (scenario == "window-class")
            window_class(program);
        else
            throw Failure("unknown scenario " + scenario);
    });
}
