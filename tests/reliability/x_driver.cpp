// SPDX-License-Identifier: MIT
// Works the running program as a person would and checks what its windows did.
//   x_driver SCENARIO MAIN_WINDOW APP_STDOUT
// SCENARIO is one of:
//   monkey                   a bounded run of random presses, closes, resizes and stray keys
//   close-during-overload    closes the main window while an overload is flashing
//   quit-in-nested-overload  Control+q while an overload runs nested inside another
//   presses                  presses one at a time until passwords and overloads were shown
// Prints its figures as NAME=VALUE lines; exits 1 with the reason on standard error on a fault.
#include "x_desk.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous bounds for what takes milliseconds: the tests also run in the sanitizer build.
constexpr milliseconds response_bound = 20s;
// A password pop-up closes 10 ms after the flush that drew it, and the flush lasts as long as the
// overloads nested in it: one on screen this long, with no alarm window for as long, is empty.
constexpr milliseconds empty_popup_age = 1s;

// The pop-ups left open by overloads.
std::vector<Window> empty_popups(const Desk& desk)
{
    if (!desk.calm_for(empty_popup_age))
        return {};
    return desk.shown_for(popup_title, empty_popup_age);
}

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void require(bool condition, const std::string& what)
{
    if (!condition)
        throw Failure(what);
}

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

// Presses the button; returns the pop-up that the press opened, or None. A key press may go to a
// pop-up that the window manager focused instead of the main window. Called once earlier presses
// have come to an end, so the first pop-up opened after this press is its own.
Window press(Desk& desk)
{
    desk.sync();
    const int before = desk.popups_opened();
    desk.press_button(2s);
    if (!desk.wait_until([&] { return desk.popups_opened() > before; }, 5s))
        return None;
    return desk.popup(before);
}

enum class Outcome { password, overload };

// Presses until a press opens a pop-up, then waits until the pop-up closes itself (a password) or
// the first alarm window of an overload opens.
Outcome press_and_see(Desk& desk)
{
    const int alarms = desk.alarms_opened();
    Window popup = None;
    for (int attempt = 0; (popup = press(desk)) == None; ++attempt)
        require(attempt < 20, "the button opened no pop-up");
    require(desk.wait_until([&] { return !desk.exists(popup) || desk.alarms_opened() > alarms; },
                            response_bound),
            "a pop-up neither closed itself nor was followed by alarm windows");
    return desk.alarms_opened() > alarms ? Outcome::overload : Outcome::password;
}

// Waits until every overload has flashed all its alarm windows and no password pop-up is open.
// A pop-up that exists but is not on screen yet counts as open.
void settle(Desk& desk)
{
    const bool settled = desk.wait_until(
        [&] {
            return desk.alarms_opened() % alarms_per_overload == 0 &&
                   desk.calm_for(empty_popup_age) &&
                   desk.titled(popup_title).size() == empty_popups(desk).size();
        },
        120s);
    require(settled, "alarm windows or password pop-ups stayed open");
}

void monkey(Desk& desk)
{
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
    std::set<Window> closed_popups;
    for (unsigned event = 0; event < events; ++event) {
        const bool flashing = !desk.shown(alarm_title).empty();
        const int roll = std::uniform_int_distribution(0, 99)(random);
        if (roll < (flashing ? 45 : 35)) {
            presses_in_overload += flashing;
            ++presses;
            clicks += desk.press_button(300ms);
        } else if (roll < 65) {
            // An alarm window while they flash; otherwise, once they are gone, an empty pop-up (a
            // password pop-up is left alone, so that the count of those left adds up).
            std::vector<Window> open = desk.shown(alarm_title);
            const bool popups =
                open.empty() && desk.wait_until([&] { return desk.calm_for(empty_popup_age); }, 2s);
            if (popups)
                open = empty_popups(desk);
            if (!open.empty()) {
                const Window window = open[pick(open.size())];
                if (popups)
                    closed_popups.insert(window);
                desk.close(window);
                ++closes;
            }
        } else if (roll < 80) {
            desk.keys(stray_keys[pick(stray_keys.size())]);
            ++keys;
        } else if (roll < 90) {
            desk.resize_main(std::uniform_int_distribution(300, 700)(random),
                             std::uniform_int_distribution(160, 600)(random));
            ++resizes;
        } else {
            desk.pump(milliseconds(std::uniform_int_distribution(100, 600)(random)));
        }
        desk.pump(milliseconds(std::uniform_int_distribution(0, 30)(random)));
        // An overload that began before the earlier ones had opened all their alarm windows ran
        // nested in them; seen at this pace, a lower bound.
        for (const int lines = desk.output_lines(); lines_seen < lines; ++lines_seen)
            nested += desk.alarms_opened() < alarms_per_overload * lines_seen;
    }
    settle(desk);

    require(press(desk) != None, "after the run, a press opened no pop-up");
    settle(desk);

    require(desk.alarms_opened() % alarms_per_overload == 0,
            std::to_string(desk.alarms_opened()) + " alarm windows opened, not 30 per overload");
    const int overloads = desk.alarms_opened() / alarms_per_overload;
    for (const Window window : closed_popups)
        require(!desk.exists(window), "an empty pop-up outlived its close by the window manager");
    const auto left = desk.shown(popup_title).size();
    require(left + closed_popups.size() == std::size_t(overloads),
            std::to_string(left) + " empty pop-ups left and " +
                std::to_string(closed_popups.size()) + " closed after " +
                std::to_string(overloads) + " overloads");
    // The same from a fresh look at the window tree rather than from the events that built it.
    require(desk.viewable_now(popup_title) == int(left), "the window tree disagrees on pop-ups");
    require(desk.viewable_now(alarm_title) == 0, "alarm windows are still on screen");
    require(desk.main_title() == (overloads > 0 ? "GRUX OVERLOAD ACTIVATED" : "Password Generator"),
            "the main window is titled " + desk.main_title());
    report("seed", seed());
    report("events", events);
    report("presses", presses + 1);
    report("clicks", clicks);
    report("presses_in_overload", presses_in_overload);
    report("popups_opened", desk.popups_opened());
    report("closes", closes);
    report("empty_popups_closed", (long long)closed_popups.size());
    report("resizes", resizes);
    report("stray_keys", keys);
    report("overloads", overloads);
    report("nested_overloads_seen", nested);
    report("empty_popups_left", (long long)left);
}

void close_during_overload(Desk& desk)
{
    std::mt19937 random(seed());
    const int presses_bound = 300; // no overload in 300 presses: (5/6)^300 < 1e-23
    int presses = 1;
    for (; press_and_see(desk) == Outcome::password; ++presses)
        require(presses < presses_bound, "no overload in 300 presses");
    const int shown = std::uniform_int_distribution(1, alarms_per_overload - 1)(random);
    require(desk.wait_until([&] { return desk.alarms_opened() >= shown; }, response_bound),
            "the overload stopped flashing");
    desk.close(desk.main_window());
    report("presses", presses);
    report("alarms_before_close", desk.alarms_opened());
    report("overloads", 1);
}

void quit_in_nested_overload(Desk& desk)
{
    // Presses go on during overloads until one of them starts an overload nested in another;
    // 600 presses with no 6 among them: (5/6)^600 < 1e-47.
    for (int presses = 0; presses < 600; ++presses) {
        const int lines = desk.output_lines();
        const Window popup = press(desk);
        if (popup == None)
            continue;
        require(desk.wait_until([&] { return !desk.exists(popup) || desk.output_lines() > lines; },
                                response_bound),
                "a pop-up neither closed itself nor came with an overload");
        desk.sync();
        const int now = desk.output_lines();
        // Every earlier overload had opened all its alarm windows unless this one is nested.
        if (now > lines && desk.alarms_opened() < alarms_per_overload * (now - 1)) {
            desk.keys({"Control_L", "q"});
            report("presses", presses + 1);
            report("overloads", now);
            return;
        }
    }
    throw Failure("no overload ran nested in 600 presses");
}

void presses(Desk& desk)
{
    int passwords = 0;
    int overloads = 0;
    int presses = 0;
    for (; overloads < 2 || passwords < 10; ++presses) {
        require(presses < 400, "400 presses gave too few overloads or passwords");
        if (press_and_see(desk) == Outcome::password) {
            ++passwords;
        } else {
            ++overloads;
            settle(desk);
        }
    }
    report("presses", presses);
    report("passwords", passwords);
    report("overloads", overloads);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: x_driver SCENARIO MAIN_WINDOW APP_STDOUT\n", stderr);
        return 2;
    }
    const std::string scenario = argv[1];
    try {
        Desk desk(Window(std::stoul(argv[2])), argv[3]);
        if (scenario == "monkey")
            monkey(desk);
        else if (scenario == "close-during-overload")
            close_during_overload(desk);
        else if (scenario == "quit-in-nested-overload")
            quit_in_nested_overload(desk);
        else if (scenario == "presses")
            presses(desk);
        else
            throw Failure("unknown scenario " + scenario);
        desk.sync();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s (MONKEY_SEED=%u)\n", scenario.c_str(), error.what(), seed());
        return 1;
    }
    return 0;
}
