// SPDX-License-Identifier: MIT
// A bounded run of random events, as a restless person makes them: presses, also while alarm
// windows flash, closes of alarm windows and empty pop-ups through the desktop, resizes of the main
// window, stray keys and pauses. The program must come out of it answering, with 30 alarm windows
// and one "GRUX!" line for each overload and one empty pop-up left or closed for each, and end on
// Control+q with status 0.
//   monkey_test PROGRAM     (the desktop is named by $DESKTOP; MONKEY_SEED, 20240611 by default,
//                            and MONKEY_EVENTS, 400 by default, vary the run)
#include "button_presses.h"
#include "check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>

namespace {

using namespace std::chrono_literals;
using namespace driver;
using check::expect;
using check::expect_equal;

constexpr milliseconds settle_bound = 120s;
// A press the desktop delivered while the program was busy may still be waiting for it: the
// program counts as settled once nothing has changed for this long.
constexpr milliseconds quiet_span = 1s;
// How long a press waits for the button to be uncovered: alarm windows and password pop-ups over it
// close themselves within this.
constexpr milliseconds covered_bound = 300ms;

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

void pause(Desktop& desktop, milliseconds span)
{
    desktop.wait_until([] { return false; }, span);
}

std::vector<WindowSeen> open(const std::vector<WindowSeen>& windows, const std::string& title)
{
    std::vector<WindowSeen> found;
    for (const WindowSeen& window : titled(windows, title))
        if (window.mapped && !window.gone)
            found.push_back(window);
    return found;
}

// What the desktop and standard output tell of the program's alarm windows and pop-ups. Each
// overload writes one "GRUX!" line before its alarm windows and leaves its pop-up open; so the
// pop-ups open are all empty exactly when there are as many as the lines less those closed here.
class Follower {
public:
    explicit Follower(Desktop& desktop) : desktop_(desktop) {}

    int overloads() const { return process::line_count(desktop_.app().output()); }
    // The pop-ups left open by overloads and not closed here, once no password pop-up is open;
    // nothing before.
    std::optional<std::vector<WindowId>> empty_popups(const std::vector<WindowSeen>& windows) const
    {
        std::vector<WindowId> left;
        for (const WindowSeen& popup : titled(windows, facts::popup_title))
            if (!popup.gone && !closed_.contains(popup.id)) {
                if (!popup.mapped)
                    return std::nullopt;
                left.push_back(popup.id);
            }
        if (int(left.size() + closed_.size()) != overloads())
            return std::nullopt;
        return left;
    }
    // Asks the desktop to close an empty pop-up, which then counts as its overload's.
    void close_popup(WindowId popup)
    {
        closed_.insert(popup);
        desktop_.close(popup);
    }
    const std::set<WindowId>& closed() const { return closed_; }
    // Every overload has shown its 30 alarm windows and closed them again, the pop-ups closed here
    // are gone, and the others open are the overloads'.
    bool settled(const std::vector<WindowSeen>& windows) const
    {
        const auto alarms = titled(windows, facts::alarm_title);
        return int(alarms.size()) == facts::alarms_per_overload * overloads() &&
               std::ranges::all_of(
                   alarms, [](const WindowSeen& alarm) { return alarm.gone.has_value(); }) &&
               std::ranges::all_of(windows,
                                   [&](const WindowSeen& window) {
                                       return !closed_.contains(window.id) || window.gone;
                                   }) &&
               empty_popups(windows);
    }
    // Waits until the program has settled and stayed so, with no window made or gone, for a while.
    void settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + settle_bound;
        const auto settled_now = [&] { return settled(desktop_.windows()); };
        while (std::chrono::steady_clock::now() < deadline) {
            if (!desktop_.wait_until(settled_now, quiet_span))
                continue;
            const std::size_t known = desktop_.windows().size();
            pause(desktop_, quiet_span);
            if (settled_now() && desktop_.windows().size() == known)
                return;
        }
        const auto windows = desktop_.windows();
        throw check::Failure(
            "settling: expected 30 alarm windows per GRUX! line, all closed, and only empty "
            "pop-ups open; seen " +
            std::to_string(titled(windows, facts::alarm_title).size()) + " alarm windows, " +
            std::to_string(open(windows, facts::alarm_title).size()) + " open, " +
            std::to_string(open(windows, facts::popup_title).size()) + " pop-ups open, " +
            std::to_string(overloads()) + " GRUX! lines");
    }

private:
    Desktop& desktop_;
    std::set<WindowId> closed_;
};

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    // The run is followed through the program's windows, which it closes and resizes.
    expect(desktop->lists_windows(), "the desktop", "one that lists the program's windows",
           desktop->name());
    desktop->start({program}, temp_directory.path());
    Follower follower(*desktop);
    const unsigned events = number_from_environment("MONKEY_EVENTS", 400);
    std::mt19937 random(seed());
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Control+Shift+Q is bound to nothing and must not quit; keys bound by the desktop (with Alt
    // or the logo key) are left out, and Control+q is never typed.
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

    int presses = 0;
    int presses_in_overload = 0;
    int covered = 0;
    int closes = 0;
    int resizes = 0;
    int keys = 0;
    int lines_seen = 0;
    int nested = 0;
    for (unsigned event = 0; event < events; ++event) {
        if (!desktop->app().running())
            throw check::Failure("after " + std::to_string(event) +
                                 " events: the program ended with " +
                                 process::describe(desktop->app().exit_status(0ms)) +
                                 "; standard error: " + desktop->app().errors().substr(0, 300));
        const auto windows = desktop->windows();
        const std::vector<WindowSeen> alarms = open(windows, facts::alarm_title);
        const int roll = std::uniform_int_distribution(0, 99)(random);
        // The empty pop-ups open, once every pop-up open is one (a password pop-up is left alone,
        // so that the count of those left adds up).
        const auto empty_popups = [&] {
            std::vector<WindowId> popups;
            desktop->wait_until(
                [&] {
                    popups =
                        follower.empty_popups(desktop->windows()).value_or(std::vector<WindowId>{});
                    return !popups.empty();
                },
                2s);
            return popups;
        };
        if (roll < (alarms.empty() ? 35 : 45)) {
            if (desktop->press_button_within(covered_bound)) {
                presses_in_overload += !alarms.empty();
                ++presses;
            } else {
                // A desktop that keeps pop-ups above the main window (xfwm4) may leave an empty
                // one over the button once the main window is resized; a person closes them.
                for (const WindowId popup : empty_popups())
                    follower.close_popup(popup);
                ++covered;
            }
        } else if (roll < 65) {
            // An alarm window while they flash; otherwise an empty pop-up.
            std::vector<WindowId> popups;
            if (alarms.empty())
                popups = empty_popups();
            if (!alarms.empty())
                desktop->close(alarms[pick(alarms.size())].id);
            else if (!popups.empty())
                follower.close_popup(popups[pick(popups.size())]);
            closes += !alarms.empty() || !popups.empty();
        } else if (roll < 80) {
            desktop->keys(stray_keys[pick(stray_keys.size())]);
            ++keys;
        } else if (roll < 90) {
            desktop->resize(desktop->main_window(), std::uniform_int_distribution(300, 700)(random),
                            std::uniform_int_distribution(160, 600)(random));
            ++resizes;
        } else {
            pause(*desktop, milliseconds(std::uniform_int_distribution(100, 600)(random)));
        }
        pause(*desktop, milliseconds(std::uniform_int_distribution(0, 30)(random)));
        // An overload that began before the earlier ones had shown all their alarm windows ran
        // nested in them; seen at this pace, a lower bound.
        const int alarms_shown = shown(titled(desktop->windows(), facts::alarm_title));
        for (const int lines = follower.overloads(); lines_seen < lines; ++lines_seen)
            nested += alarms_shown < facts::alarms_per_overload * lines_seen;
    }
    follower.settle();

    // The program still answers.
    const std::size_t popups_before = titled(desktop->windows(), facts::popup_title).size();
    desktop->press_button();
    ++presses;
    expect(
        desktop->wait_until(
            [&] { return titled(desktop->windows(), facts::popup_title).size() > popups_before; },
            facts::response_bound),
        "a press after the run", "a pop-up", "none");
    follower.settle();

    const auto windows = desktop->windows();
    const int overloads = follower.overloads();
    const std::size_t left = open(windows, facts::popup_title).size();
    expect(left + follower.closed().size() == std::size_t(overloads),
           "empty pop-ups left and closed", std::to_string(overloads) + ", one per overload",
           std::to_string(left) + " left and " + std::to_string(follower.closed().size()) +
               " closed");
    // The same from a fresh look at the display rather than from its records, where there is one.
    if (const auto popups_now = desktop->shown_now(facts::popup_title)) {
        expect_equal(*popups_now, int(left), "pop-ups on screen at a fresh look");
        expect_equal(desktop->shown_now(facts::alarm_title).value_or(-1), 0,
                     "alarm windows on screen at a fresh look");
    }
    expect_equal(desktop->main_title(), overloads > 0 ? facts::overload_title : facts::main_title,
                 "the main window's title");
    std::printf("figures: seed %u, %u events: %d presses (%d during overloads, %d left out with "
                "the button covered), %d closes (%zu of empty pop-ups), %d resizes, %d stray "
                "keys; %d overloads, %d seen nested, %zu empty pop-ups left\n",
                seed(), events, presses, presses_in_overload, covered, closes,
                follower.closed().size(), resizes, keys, overloads, nested, left);

    desktop->keys_in(desktop->main_window(), {"Control_L", "q"});
    const auto status = desktop->app().exit_status(facts::response_bound);
    expect(status == 0, "Control+q at the end", "status 0", process::describe(status));
    expect_equal(desktop->app().output(), grux_lines(overloads), "standard output");
    expect_equal(desktop->app().errors(), std::string(), "standard error");
    std::puts("ok: the program answers after the run and ends on Control+q");
}

} // namespace

int main(int argc, char** argv)
{
    const int status = check::run_test_of(argc, argv, run);
    if (status != 0)
        std::fprintf(stderr, "MONKEY_SEED=%u\n", seed());
    return status;
}
