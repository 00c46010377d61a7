// SPDX-License-Identifier: MIT
// What the user does while an overload flashes its alarm windows: quitting, closing the main
// window, pressing again, closing the alarm windows, quitting in an overload nested in another;
// and presses typed in one burst, faster than windows show, with Control+q among them.
//   during_overload_test PROGRAM     (the desktop is named by $DESKTOP; SCENARIO_SEED picks the
//                                     moment of the close, 20240611 by default)
#include "button_presses.h"
#include "check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

namespace {

using namespace std::chrono_literals;
using namespace driver;
using check::expect;
using check::expect_equal;

constexpr milliseconds settle_bound = 60s;
// Overloads in which the moment a case waits for may pass unseen on a busy machine.
constexpr int overloads_tried = 5;

unsigned seed()
{
    const char* text = std::getenv("SCENARIO_SEED");
    return text != nullptr && *text != '\0' ? unsigned(std::stoul(text)) : 20240611;
}

int alarms_shown(Desktop& desktop)
{
    return shown(titled(desktop.windows(), facts::alarm_title));
}

int alarms_gone(Desktop& desktop)
{
    const auto alarms = titled(desktop.windows(), facts::alarm_title);
    return int(std::ranges::count_if(
        alarms, [](const WindowSeen& window) { return window.gone.has_value(); }));
}

// The program, asked to end by `how`, ends with status 0, `overloads` lines GRUX! and nothing on
// standard error, and takes every window it showed along.
void expect_ended(Desktop& desktop, const std::string& how, int overloads)
{
    const auto status = desktop.app().exit_status(facts::response_bound);
    expect(status == 0, how, "status 0", process::describe(status));
    expect_equal(desktop.app().output(), grux_lines(overloads), how + ", standard output");
    expect_equal(desktop.app().errors(), std::string(), how + ", standard error");
    const auto open_windows = [&] {
        std::string open;
        for (const WindowSeen& window : desktop.windows())
            if (window.mapped && !window.gone && !window.title.empty())
                open += "'" + window.title + "' ";
        return open;
    };
    const bool all_gone =
        desktop.wait_until([&] { return open_windows().empty(); }, facts::response_bound);
    expect(all_gone, how, "every window gone", open_windows() + "open");
}

// Control+q in the main window, which keeps the focus; the program must end with status 0.
void expect_quit(Desktop& desktop, int overloads, const std::string& when)
{
    desktop.keys_in(desktop.main_window(), {"Control_L", "q"});
    expect_ended(desktop, when + ", Control+q", overloads);
}

// The main window keeps the keyboard focus while alarm windows show, which ask to show without it:
// Control+q is typed as it is.
void quit_by_key(Desktop& desktop, Presses& presses)
{
    presses.press_until_flashing();
    desktop.keys({"Control_L", "q"});
    expect_ended(desktop, "Control+q during an overload", 1);
    std::printf("figures: Control+q with %d of 30 alarm windows shown\n", alarms_shown(desktop));
    std::puts("ok: Control+q during an overload");
}

// Closes the main window once a number of alarm windows, picked by the seed, have shown. The
// program must end whatever the moment; one that a busy machine let pass the overload's end is
// tried again.
void close_main_window(Desktop& desktop, const std::string& program, const std::string& directory)
{
    std::mt19937 random(seed());
    const int wanted = std::uniform_int_distribution(1, facts::alarms_per_overload - 1)(random);
    for (int attempt = 1;; ++attempt) {
        desktop.start({program}, directory);
        Presses presses(desktop);
        presses.press_until_flashing();
        desktop.wait_until([&] { return alarms_shown(desktop) >= wanted; }, facts::response_bound);
        desktop.close(desktop.main_window());
        const int shown = alarms_shown(desktop);
        const int gone = alarms_gone(desktop);
        expect_ended(desktop, "closing the main window during an overload", 1);
        if (gone < facts::alarms_per_overload) {
            std::printf("figures: closed with %d of 30 alarm windows shown, %d closed (seed %u)\n",
                        shown, gone, seed());
            std::puts("ok: closing the main window through the desktop during an overload");
            return;
        }
        expect(attempt < overloads_tried, "closing the main window", "a moment in an overload",
               "none in " + std::to_string(overloads_tried) + " overloads");
    }
}

// A pop-up was shown while alarm windows were: a press was handled during the flashing.
bool popup_among_alarms(Desktop& desktop)
{
    const auto windows = desktop.windows();
    const auto alarms = titled(windows, facts::alarm_title);
    for (const WindowSeen& popup : titled(windows, facts::popup_title))
        for (const WindowSeen& alarm : alarms)
            if (popup.mapped && alarm.mapped && *alarm.mapped <= *popup.mapped &&
                (!alarm.gone || *popup.mapped < *alarm.gone))
                return true;
    return false;
}

// The button has the keyboard focus since it was pressed, and the main window keeps it: Space
// presses it, whatever shows over it. The press runs inside the overload's and both run to
// their ends.
bool press_again(Desktop& desktop, Presses& presses)
{
    desktop.keys({"space"});
    presses.count_press();
    const bool settled = desktop.wait_until([&] { return presses.settled(); }, settle_bound);
    expect(settled, "the press during the overload", "its end", presses.tally());
    return popup_among_alarms(desktop);
}

// Closes every alarm window through the desktop as soon as it shows, until all are gone; true if
// one went before its 250 ms.
bool close_alarms(Desktop& desktop, Presses& presses)
{
    std::set<WindowId> closed;
    const auto close_fresh = [&] {
        for (const WindowSeen& alarm : titled(desktop.windows(), facts::alarm_title))
            if (alarm.mapped && !alarm.gone && closed.insert(alarm.id).second)
                desktop.close(alarm.id);
        return presses.settled();
    };
    const bool settled = desktop.wait_until(close_fresh, settle_bound);
    expect(settled, "the overload", "its end", presses.tally());
    const auto alarms = titled(desktop.windows(), facts::alarm_title);
    const int early = int(std::ranges::count_if(alarms, [](const WindowSeen& alarm) {
        return alarm.mapped && alarm.gone &&
               *alarm.gone - *alarm.mapped < facts::alarm_delay.count() - 1;
    }));
    std::printf("figures: %d of %zu alarm windows closed before their timers\n", early,
                alarms.size());
    return early > 0;
}

// Presses during an overload, and the program goes on: every alarm window it asked for, one line
// for each overload, and Control+q still ends it.
void during_and_after(Desktop& desktop, Presses& presses, const std::string& name,
                      bool (*action)(Desktop&, Presses&))
{
    int attempt = 1;
    for (;; ++attempt) {
        presses.press_until_flashing();
        if (action(desktop, presses))
            break;
        expect(attempt < overloads_tried, name, "a moment while the overload flashed",
               "none in " + std::to_string(overloads_tried) + " overloads");
    }
    const int overloads = presses.overloads();
    if (desktop.records_requests()) {
        // The program's part: a window manager busy with a pop-up that comes and goes in 12 ms
        // now and then drops the request to show the window that follows it.
        expect_equal(desktop.asked_to_show(facts::alarm_title),
                     facts::alarms_per_overload * overloads,
                     name + ": alarm windows the program asked to show");
    }
    expect_equal(process::line_count(desktop.app().output()), overloads,
                 name + ": lines on standard output");
    expect_quit(desktop, overloads, name + ", afterwards");
    std::printf("ok: %s (attempt %d, %d presses)\n", name.c_str(), attempt, presses.presses());
}

// Presses go on during overloads until one of them starts an overload nested in another: its line
// comes before the overloads before it made all their alarm windows. Then Control+q.
void quit_in_nested_overload(Desktop& desktop, Presses& presses)
{
    // 600 presses with no 6 among them: (5/6)^600 < 1e-47.
    for (int press = 0; press < 600; ++press) {
        const int lines = process::line_count(desktop.app().output());
        const int popups = int(titled(desktop.windows(), facts::popup_title).size());
        // After the first, Space in the main window, which may lie under alarm windows: the button
        // keeps the focus in it, and some desktops give a new pop-up the focus for a moment.
        if (press == 0) {
            presses.press();
        } else {
            desktop.keys_in(desktop.main_window(), {"space"});
            presses.count_press();
        }
        const bool answered = desktop.wait_until(
            [&] {
                const auto made = titled(desktop.windows(), facts::popup_title);
                return int(made.size()) > popups &&
                       (made[std::size_t(popups)].gone ||
                        process::line_count(desktop.app().output()) > lines);
            },
            facts::response_bound);
        expect(answered, "press " + std::to_string(press + 1), "its pop-up closed or a GRUX! line",
               presses.tally());
        const int now = process::line_count(desktop.app().output());
        const int alarms = int(titled(desktop.windows(), facts::alarm_title).size());
        if (now > lines && alarms < facts::alarms_per_overload * (now - 1)) {
            desktop.keys({"Control_L", "q"});
            expect_ended(desktop, "Control+q in a nested overload", now);
            std::printf("ok: Control+q in an overload nested in another (%d presses, %d "
                        "overloads)\n",
                        press + 1, now);
            return;
        }
    }
    throw check::Failure("no overload ran nested in 600 presses");
}

// Eight presses in one burst, faster than windows show, so that later ones arrive while earlier
// ones still run; eight is as many actions as may run nested, so none is ignored. A first press,
// run to its end before, has given the button the keyboard focus; the main window gets it back
// here, which that press's pop-up may have taken.
void burst(Desktop& desktop, Presses& presses, bool with_quit)
{
    std::vector<std::vector<std::string>> keys(8, {"space"});
    if (with_quit)
        keys.push_back({"Control_L", "q"});
    desktop.focus(desktop.main_window());
    desktop.type_burst(keys);
    for (int press = 0; press < 8; ++press)
        presses.count_press();
}

// Each press of a burst opens its pop-up; every overload among them shows all its alarm windows
// and writes its line.
void burst_of_presses(Desktop& desktop, Presses& presses)
{
    presses.press_and_settle();
    burst(desktop, presses, false);
    const bool settled = desktop.wait_until([&] { return presses.settled(); }, settle_bound);
    expect(settled, "eight presses in a burst", "a pop-up each, all run to their ends",
           presses.tally());
    const int overloads = presses.overloads();
    expect_equal(desktop.app().output(), grux_lines(overloads), "the burst, standard output");
    expect_quit(desktop, overloads, "after the burst");
    std::printf("ok: eight presses in a burst, %d overloads among them\n", overloads);
}

// Control+q typed in the same burst as eight presses: when one of them overloads, the key reaches
// the program while that overload runs, whatever the machine's load, and may end it before its
// line, which leaves the retitled main window as the sign that it began. About one try in two
// shows one; thirty in vain have a chance near 1e-9.
void quit_in_burst(Desktop& desktop, const std::string& program, const std::string& directory)
{
    constexpr int tries = 30;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        desktop.start({program}, directory);
        // A first press that overloads would hide whether the burst did: the try is made again.
        Presses presses(desktop);
        presses.press_and_settle();
        if (presses.overloads() > 0) {
            expect_quit(desktop, 1, "after a first press");
            continue;
        }
        burst(desktop, presses, true);
        // Its output is whole once it has ended.
        desktop.app().exit_status(facts::response_bound);
        const int lines = process::line_count(desktop.app().output());
        expect_ended(desktop, "Control+q after eight presses", lines);
        if (lines > 0 || desktop.main_title() == facts::overload_title) {
            std::printf("ok: Control+q in a burst during an overload, attempt %d, %d GRUX! "
                        "lines\n",
                        attempt, lines);
            return;
        }
    }
    throw check::Failure(std::to_string(tries) + " bursts of eight presses and no overload seen");
}

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    const std::vector<std::pair<std::string, bool (*)(Desktop&, Presses&)>> flashing_cases{
        {"pressing Generate Password again", press_again},
        {"closing each alarm window as it shows", close_alarms},
    };
    // Every case watches the windows, and types keys that must reach the main window while
    // alarm windows show; where a desktop lists no windows or gives each new one the focus, the
    // scenario is not registered.
    expect(desktop->lists_windows(), "the desktop", "one that lists the program's windows",
           desktop->name());
    desktop->start({program}, temp_directory.path());
    Presses quitting(*desktop);
    quit_by_key(*desktop, quitting);
    for (const auto& [name, action] : flashing_cases) {
        desktop->start({program}, temp_directory.path());
        Presses presses(*desktop);
        during_and_after(*desktop, presses, name, action);
    }
    close_main_window(*desktop, program, temp_directory.path());
    desktop->start({program}, temp_directory.path());
    Presses nesting(*desktop);
    quit_in_nested_overload(*desktop, nesting);
    desktop->start({program}, temp_directory.path());
    Presses burst(*desktop);
    burst_of_presses(*desktop, burst);
    quit_in_burst(*desktop, program, temp_directory.path());
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test_of(argc, argv, run);
}
