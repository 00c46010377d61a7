// SPDX-License-Identifier: MIT
// Works the real program as a person would and checks what its windows, its standard output and
// its exit status show. Runs on a display of its own (tests/desktops/x11_desktop.sh):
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

// What the window log and standard output tell of the program's alarm windows and pop-ups. Each
// overload writes one "GRUX!" line before its alarm windows and leaves its pop-up open; so the
// pop-ups open are all empty exactly when there are as many as the lines.
class Windows {
public:
    explicit Windows(const Program& program)
        : program_(program), window_log_(program.x11().window_log())
    {
    }

    int alarms_opened() const { return int(window_log_.titled(alarm_title).size()); }
    std::vector<const LoggedWindow*> popups() const { return window_log_.titled(popup_title); }
    int overloads() const { return line_count(program_.app().output()); }
    // Windows titled `title` now on screen.
    std::vector<Window> shown(const std::string& title) const
    {
        std::vector<Window> found;
        for (const LoggedWindow* top : window_log_.titled(title))
            if (top->on_screen)
                found.push_back(top->window);
        return found;
    }
    // The pop-ups left open by overloads, once they are all on screen and no password pop-up is
    // open; nothing before.
    std::optional<std::vector<Window>> empty_popups() const
    {
        std::vector<Window> open;
        for (const LoggedWindow* top : popups())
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
        const auto alarms = window_log_.titled(alarm_title);
        return int(alarms.size()) == alarms_per_overload * overloads() &&
               std::ranges::all_of(alarms, [](const LoggedWindow* top) { return top->gone; }) &&
               empty_popups() && quiet_for(quiet_ms);
    }
    bool gone(Window window) const { return window_log_.find(window)->gone; }

private:
    // No alarm window or pop-up made, shown, hidden or closed for `span_ms`.
    bool quiet_for(Time span_ms) const
    {
        const auto& records = window_log_.records();
        for (auto record = records.rbegin();
             record != records.rend() && window_log_.now() - record->time < span_ms; ++record)
            if (record->title == alarm_title || record->title == popup_title ||
                (record->change == Change::created && record->window != program_.main_window()))
                return false;
        return true;
    }

    const Program& program_;
    const WindowLog& window_log_;
};

// The pop-ups on screen: when each was made and mapped, by the server's clock, and whether it
// shows a password.
std::string popups_left(const X11Display& x11, const Windows& windows)
{
    std::string found = "pop-ups on screen:";
    for (const Window window : windows.shown(popup_title)) {
        const LoggedWindow& top = *x11.window_log().find(window);
        found += " made at " + std::to_string(top.created) + " ms, mapped at " +
                 std::to_string(*top.mapped) + " ms" +
                 (shows(x11.capture(window), 0x00ff88) ? " with a password;" : ";");
    }
    return found;
}

void settle(Program& program, const Windows& windows)
{
    expect(program.x11().wait_until([&] { return windows.settled(); }, 120s), "settling",
           "30 alarm windows per GRUX! line, all closed, and only empty pop-ups open",
           std::to_string(windows.alarms_opened()) + " alarm windows opened, " +
               std::to_string(windows.shown(alarm_title).size()) + " on screen, " +
               std::to_string(windows.overloads()) + " GRUX! lines; " +
               popups_left(program.x11(), windows));
}

// Presses the button once earlier presses have come to an end; returns the pop-up that this press
// opened, the first one the server made after the press, or None. A key press may go to a pop-up
// that the window manager focused instead of the main window.
Window press(Program& program)
{
    const Windows windows(program);
    const std::size_t before = windows.popups().size();
    program.press_button(2s);
    if (!program.x11().wait_until([&] { return windows.popups().size() > before; }, 5s))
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
    expect(program.x11().wait_until(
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
    std::printf("window_class=%s\n", program.x11().window_class(program.main_window()).c_str());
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
    const TempDirectory temp_directory;
    return run_test([&] {
        X11Display x11;
        Program program(x11, command, temp_directory.path());
        if (scenario == "presses")
            presses(program);
        else if (scenario == "window-class")
            window_class(program);
        else
            throw Failure("unknown scenario " + scenario);
    });
}
