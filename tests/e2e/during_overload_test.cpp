// SPDX-License-Identifier: MIT
// What the user does while an overload is flashing its alarm windows, in the real program on a
// real X server: quitting, closing the main window, pressing again, closing the alarm windows.
//   during_overload_test PROGRAM
#include "check.h"
#include "presses.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

using namespace std::chrono_literals;
using namespace e2e;

int alarms_shown(const Watch& watch)
{
    const auto tops = watch.titled(alarm_title);
    return int(std::ranges::count_if(tops, [](const Top* top) { return top->mapped.has_value(); }));
}

int alarms_asked_to_show(const Watch& watch)
{
    const auto tops = watch.titled(alarm_title);
    return int(
        std::ranges::count_if(tops, [](const Top* top) { return top->asked_to_map.has_value(); }));
}

// The alarm windows that were made but never mapped, with the times they were made and destroyed.
std::string never_shown(const Watch& watch)
{
    std::string found = "never shown:";
    for (const Top* top : watch.titled(alarm_title))
        if (!top->mapped)
            found += " made at " + std::to_string(top->created) + " ms, destroyed at " +
                     (top->destroyed ? std::to_string(*top->destroyed) + " ms;" : "no time;");
    return found;
}

// The program has ended at once, with status 0.
bool ends_with_status_0(Program& program, const std::string& how)
{
    const auto status = program.app().exit_status(response_bound);
    expect(status == 0, how + " during an overload", "status 0", describe(status));
    std::printf("figures: %s with %d of 30 alarm windows shown\n", how.c_str(),
                alarms_shown(program.desk().watch()));
    return true;
}

bool quit_by_key(Program& program, Presses&)
{
    program.desk().keys({"Control_L", "q"});
    return ends_with_status_0(program, "Control+q");
}

bool close_main_window(Program& program, Presses&)
{
    program.desk().close(program.main_window());
    return ends_with_status_0(program, "closing the main window");
}

// A pop-up was shown while alarm windows were on screen: a press was handled during the flashing.
bool popup_among_alarms(const Watch& watch)
{
    int alarms = 0;
    for (const Record& record : watch.records()) {
        if (record.title == alarm_title && record.change == Change::mapped)
            ++alarms;
        else if (record.title == alarm_title && record.change == Change::unmapped)
            --alarms;
        else if (record.title == popup_title && record.change == Change::mapped && alarms > 0)
            return true;
    }
    return false;
}

// The button has the keyboard focus since it was clicked: Space presses it, whatever window the
// pointer is over. The press runs inside the overload's flushes and both run to their ends.
bool press_again(Program& program, Presses& presses)
{
    program.desk().keys({"space"});
    presses.count_press();
    expect(program.desk().wait_until([&] { return presses.settled(); }, 60s),
           "the press during the overload", "its end", presses.tally());
    return popup_among_alarms(program.desk().watch());
}

// Alarm windows that left the screen before their 250 ms: the user closed them.
int closed_early(const Watch& watch)
{
    const auto tops = watch.titled(alarm_title);
    return int(std::ranges::count_if(tops, [](const Top* top) {
        return top->mapped && top->unmapped && *top->unmapped - *top->mapped < 249;
    }));
}

// Closes every alarm window as soon as it shows, until all are gone; true if one went before its
// timer.
bool close_alarms(Program& program, Presses& presses)
{
    Desk& desk = program.desk();
    std::set<Window> closed;
    const auto close_fresh = [&] {
        for (const Top* top : desk.watch().titled(alarm_title))
            if (top->mapped && closed.insert(top->window).second)
                desk.delete_window(top->window);
        return presses.settled();
    };
    expect(desk.wait_until(close_fresh, 60s), "the overload", "its end", presses.tally());
    std::printf("figures: %d of %d alarm windows closed before their timers\n",
                closed_early(desk.watch()), program.made(alarm_title));
    return closed_early(desk.watch()) > 0;
}

// A name, then what the user does. Those that end the program are checked as they go; the others
// return whether their moment came while the overload was flashing, else they are tried again on
// a later overload. Either way the program must then go on and answer Control+q.
void run(const std::string& program_path)
{
    const std::vector<std::pair<std::string, bool (*)(Program&, Presses&)>> cases{
        {"Control+q", quit_by_key},
        {"closing the main window through the window manager", close_main_window},
        {"pressing Generate Password again", press_again},
        {"closing each alarm window as it shows", close_alarms},
    };
    for (const auto& [name, action] : cases) {
        const Scratch scratch;
        Desk desk;
        Program program(desk, {program_path}, scratch.path());
        Presses presses(program);
        program.focus_main_window();
        int attempt = 1;
        for (;; ++attempt) {
            presses.press_until_flashing();
            if (action(program, presses))
                break;
            expect(attempt < 5, name, "a moment while the overload flashed", "none in 5 overloads");
        }
        if (!program.app().running()) {
            std::printf("ok: %s\n", name.c_str());
            continue;
        }
        // The program's part: openbox, busy with a pop-up that comes and goes in 12 ms, now and
        // then drops the request to show the window that follows it.
        expect_equal(alarms_asked_to_show(desk.watch()), alarms_per_overload * presses.overloads(),
                     name + ": alarm windows the program asked to show");
        std::printf("figures: %d alarm windows shown; %s\n", alarms_shown(desk.watch()),
                    never_shown(desk.watch()).c_str());
        expect_equal(line_count(program.app().output()), presses.overloads(),
                     name + ": lines on standard output");
        program.expect_quit(name + ", afterwards");
        std::printf("ok: %s (attempt %d, %d presses)\n", name.c_str(), attempt, presses.presses());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return run_test_of(argc, argv, run);
}
