// SPDX-License-Identifier: MIT
// Presses of "Generate Password" in the real program on a real X server: pop-ups that show and
// close themselves, overloads with their title, banners, "GRUX!" lines and 30 alarm windows, and
// the empty pop-ups they leave, which do not take the quit key and which the user may close.
//   generate_test PROGRAM
#include "check.h"
#include "presses.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

namespace {

using namespace std::chrono_literals;
using namespace e2e;

// What `overloads` overloads leave, and nothing else: the title, as many banners of red words on
// #111111 under the button, and as many lines "GRUX!" on standard output, which never shows a
// password.
bool after(Program& program, int overloads)
{
    const Desk& desk = program.desk();
    const Window main = program.main_window();
    if (program.main_title_now() != (overloads == 0 ? main_title : overload_title) ||
        !program.grux_lines(overloads))
        return false;
    const auto white = desk.bands(main, 0xffffff);
    const auto red = desk.bands(main, 0xff0000);
    if (int(red.size()) != overloads)
        return false;
    if (overloads == 0)
        return true;
    const auto backgrounds = desk.bands(main, 0x111111);
    return white.size() == 2 && std::ranges::all_of(red, [&](const Band& band) {
               return band.top > white[1].bottom + 5 && encloses(backgrounds, band);
           });
}

// The windows titled `title` that were mapped at this size.
int shown_at(const Watch& watch, const std::string& title, int width, int height)
{
    return int(std::ranges::count_if(watch.records(), [&](const Record& record) {
        return record.change == Change::mapped && record.title == title && record.width == width &&
               record.height == height;
    }));
}

// Alarm windows come one after another: each is made only once the one before it has shown.
bool one_after_another(const Watch& watch)
{
    std::set<Window> alarms;
    for (const Top* top : watch.titled(alarm_title))
        alarms.insert(top->window);
    bool waiting = false;
    for (const Record& record : watch.records()) {
        if (!alarms.contains(record.window))
            continue;
        if (record.change == Change::created && std::exchange(waiting, true))
            return false;
        if (record.change == Change::mapped)
            waiting = false;
    }
    return true;
}

void run(const std::string& program_path)
{
    const Scratch scratch;
    Desk desk;
    Program program(desk, {program_path}, scratch.path());
    Presses presses(program);
    const Watch& watch = desk.watch();
    expect(desk.wait_until([&] { return after(program, 0); }, 10s), "at start",
           "the main window as built", "otherwise");

    // Presses until there have been three overloads and a press without one. That 150 presses
    // bring fewer than three overloads has a chance below 1e-9.
    int overloads = 0;
    for (int press = 0; press < 150; ++press) {
        presses.press_and_settle();
        overloads = presses.overloads();
        expect(desk.wait_until([&] { return after(program, overloads); }, 10s),
               "after press " + std::to_string(presses.presses()),
               std::to_string(overloads) + " overloads' title, banners and standard output",
               "title '" + program.main_title_now() + "', red bands " +
                   text(desk.bands(program.main_window(), 0xff0000)) + ", standard output '" +
                   program.app().output() + "'");
        if (overloads >= 3 && presses.presses() != overloads)
            break;
    }
    expect(overloads >= 3, "overloads in " + std::to_string(presses.presses()) + " presses",
           "3 or more", std::to_string(overloads));
    std::printf("ok: %d presses, %d overloads: title, banners and stdout as they should be\n",
                presses.presses(), overloads);

    const int popups = program.made(popup_title);
    expect_equal(shown_at(watch, popup_title, 360, 140), popups, "pop-ups shown at 360x140");
    const int alarms = program.made(alarm_title);
    expect_equal(alarms, alarms_per_overload * overloads, "alarm windows made");
    // The program waits up to a second for the window manager to map each window before its timer
    // starts; openbox takes milliseconds. Had it taken longer, the record could not tell that from
    // a program that did not wait: its time of the request is not the program's start of the wait.
    expect_equal(shown_at(watch, alarm_title, 420, 260), alarms, "alarm windows shown at 420x260");
    expect(one_after_another(watch), "alarm windows", "each made once the one before had shown",
           "one made before");
    std::puts("ok: every pop-up shown at 360x140, 30 alarm windows at 420x260 shown in turn per "
              "overload");
    const auto popup_lives = lifetimes(watch, popup_title);
    const auto alarm_lives = lifetimes(watch, alarm_title);
    std::printf("figures: password pop-ups %s; alarm windows %s\n", figures(popup_lives).c_str(),
                figures(alarm_lives).c_str());

    // Each window closes a set time after it was drawn, so never sooner after it was mapped: 250 ms
    // for an alarm window, 10 ms for a pop-up, give or take the server clock's millisecond. The
    // median, in no way a bound on speed, tells which of the two delays the pop-ups have.
    expect(alarm_lives.front() >= 249, "alarm windows", "none closed under 249 ms",
           figures(alarm_lives));
    expect(popup_lives.front() >= 9, "password pop-ups", "none closed under 9 ms",
           figures(popup_lives));
    expect(popup_lives[(popup_lives.size() - 1) / 2] < 130, "password pop-ups",
           "a median under 130 ms, not as long as alarm windows", figures(popup_lives));
    std::puts("ok: alarm windows close after 250 ms, password pop-ups after 10 ms");

    // What is left open is the overloads' pop-ups, empty: #1e1e1e everywhere, no green password.
    std::vector<Window> open;
    for (const Top* top : watch.titled(popup_title))
        if (top->mapped && !top->gone)
            open.push_back(top->window);
    expect_equal(int(open.size()), overloads, "pop-ups left open");
    for (const Window popup : open) {
        desk.activate(popup);
        expect(desk.wait_until(
                   [&] {
                       return desk.bands(popup, 0x1e1e1e) == std::vector<Band>{{0, 139, 0, 359}} &&
                              desk.bands(popup, 0x00ff88).empty();
                   },
                   10s),
               "a pop-up left open", "empty, #1e1e1e all over",
               text(desk.bands(popup, 0x1e1e1e)) + " of #1e1e1e");
    }
    std::puts("ok: the overloads' pop-ups stay open and empty");

    // Control+q belongs to the main window: with an empty pop-up active it does nothing. Input is
    // handled in order, so once a later press has made its pop-up, the key has been handled.
    const Window popup = open.front();
    desk.activate(popup);
    expect(desk.wait_until([&] { return desk.active_window() == popup; }, response_bound),
           "activating a pop-up", "it active", "another window");
    desk.keys({"Control_L", "q"});
    presses.press_and_settle();
    std::puts("ok: Control+q in a pop-up ignored");

    // The user closes an empty pop-up; the program goes on.
    desk.close(popup);
    presses.closed_by_test();
    expect(desk.wait_until([&] { return watch.find(popup)->gone; }, 10s), "a pop-up closed", "gone",
           "still there");
    presses.press_and_settle();
    std::puts("ok: an empty pop-up closed by the user");

    // Closing the main window through the window manager, with pop-ups still open, ends the
    // program with status 0 and takes every window along.
    desk.close(program.main_window());
    const auto status = program.app().exit_status(response_bound);
    expect(status == 0, "closing the main window with pop-ups open", "status 0", describe(status));
    expect(desk.wait_until(
               [&] {
                   return watch.find(program.main_window())->gone &&
                          program.destroyed(popup_title) == program.made(popup_title);
               },
               10s),
           "after the end", "every window gone", presses.tally());
    std::puts("ok: closing the main window with pop-ups open");
}

} // namespace

int main(int argc, char** argv)
{
    return run_test_of(argc, argv, run);
}
