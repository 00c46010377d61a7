// SPDX-License-Identifier: MIT
// The program from its start to its end as a person at the desktop sees it: the main window as
// built whatever its arguments, its app id, the keys that end it and those that do not, its close
// through the desktop, and on X11 the button under the pointer and the layout as the window
// manager resizes the main window.
//   lifecycle_test PROGRAM     (the desktop is named by $DESKTOP)
#include "button_presses.h"
#include "check.h"
#include "desktop.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using namespace driver;
using check::expect;
using check::expect_equal;

constexpr unsigned long button_colour = 0x333333;
constexpr unsigned long button_under_pointer = 0x555555;

std::optional<WindowSeen> seen_now(Desktop& desktop, WindowId id)
{
    for (const WindowSeen& window : desktop.windows())
        if (window.id == id)
            return window;
    return std::nullopt;
}

// The main window as built, and nothing else on it: its background in every row from edge to
// edge, the white heading and below it the white label on a button of colour `button`.
bool looks_at_rest(Desktop& desktop, unsigned long button)
{
    const WindowId main = desktop.main_window();
    const auto window = seen_now(desktop, main);
    if (!window)
        return false;
    const auto white = desktop.bands(main, facts::heading_colour);
    return desktop.bands(main, facts::main_background) ==
               std::vector<Band>{{0, window->height - 1, 0, window->width - 1}} &&
           white.size() == 2 && encloses(desktop.bands(main, button), white[1]) &&
           desktop.bands(main, facts::banner_text).empty();
}

void expect_at_rest(Desktop& desktop, unsigned long button, const std::string& what)
{
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06lx", button);
    const WindowId main = desktop.main_window();
    expect(desktop.wait_until([&] { return looks_at_rest(desktop, button); }, 10s), what,
           std::string("the main window as built, its button ") + colour,
           "background " + text(desktop.bands(main, facts::main_background)) + ", white " +
               text(desktop.bands(main, facts::heading_colour)) + ", button " +
               text(desktop.bands(main, button)));
}

// The windows of the program that are open: "'TITLE' WIDTHxHEIGHT; " each, without the size
// where the desktop tiles it.
std::string open_windows(Desktop& desktop)
{
    std::string open;
    for (const WindowSeen& window : desktop.windows())
        if (window.mapped && !window.gone && !window.title.empty())
            open += "'" + window.title + "'" +
                    (desktop.tiles() ? ""
                                     : " " + std::to_string(window.width) + "x" +
                                           std::to_string(window.height)) +
                    "; ";
    return open;
}

// Fails unless the program, asked to end by `how`, ends with status 0 and nothing on standard
// error.
void expect_ended(Desktop& desktop, const std::string& how, const std::string& when)
{
    const auto status = desktop.app().exit_status(facts::response_bound);
    expect(status == 0, when + ", " + how, "status 0", process::describe(status));
    expect_equal(desktop.app().errors(), std::string(), when + ", standard error");
}

void quit_with_control_q(Desktop& desktop, const std::string& when)
{
    if (desktop.lists_windows())
        desktop.keys_in(desktop.main_window(), {"Control_L", "q"});
    else
        desktop.keys({"Control_L", "q"});
    expect_ended(desktop, "Control+q", when);
}

// Neither Qt nor anything else may take these for options: the program reads no command line.
void arguments(Desktop& desktop, const std::string& program, const std::string& work)
{
    std::ofstream(work + "/white.qss") << "QWidget { background: white; }\n";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"none", {}},
        {"a help request", {"--help"}},
        {"another platform", {"-platform", "offscreen"}},
        {"another display", {"-display", ":999"}},
        {"a geometry and a title", {"-geometry", "200x100+0+0", "-qwindowtitle", "Other"}},
        {"a style and a style sheet", {"-style", "Fusion", "-stylesheet", work + "/white.qss"}},
    };
    const std::string shown = "'" + facts::main_title + "'" +
                              (desktop.tiles() ? ""
                                               : " " + std::to_string(facts::main_width) + "x" +
                                                     std::to_string(facts::main_height)) +
                              "; ";
    for (const auto& [name, arguments] : cases) {
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        desktop.start(command, work);
        if (desktop.lists_windows()) {
            expect_at_rest(desktop, button_colour, "arguments " + name);
            expect_equal(open_windows(desktop), shown, "arguments " + name + ", windows shown");
        }
        quit_with_control_q(desktop, "arguments " + name);
        expect_equal(desktop.app().output(), std::string(),
                     "arguments " + name + ", standard output");
        std::printf("ok: arguments %s\n", name.c_str());
    }
    if (!desktop.lists_windows())
        std::printf("skipped on %s: the windows shown and how the main window looks, which this "
                    "desktop does not show a client\n",
                    desktop.name().c_str());
}

void app_id(Desktop& desktop)
{
    if (const auto id = desktop.app_id(desktop.main_window())) {
        expect_equal(*id, std::string(APP_ID), "the main window's app id");
        std::puts("ok: app id " APP_ID);
    } else {
        std::printf("skipped on %s: the app id, which only sway tells here\n",
                    desktop.name().c_str());
    }
}

// The button turns #555555 while the pointer is over it, and back again once it has left. The
// pointer moves on the button by a pixel each look, as a hand does: on KWin one motion now and
// then left the button unlit.
void button_colours(Desktop& desktop)
{
    int dx = 0;
    expect(desktop.wait_until(
               [&] {
                   desktop.point_at_button(dx ^= 1);
                   return looks_at_rest(desktop, button_under_pointer);
               },
               10s),
           "the button under the pointer", "#555555",
           text(desktop.bands(desktop.main_window(), button_under_pointer)) + " of #555555");
    desktop.park_pointer();
    expect_at_rest(desktop, button_colour, "the button once the pointer left");
    std::puts("ok: button colours");
}

// Resized by the window manager, the main window keeps the heading and the button at their sizes
// and distances from the top, centred: each moves sideways by half the change of width.
void resizes(Desktop& desktop)
{
    const WindowId main = desktop.main_window();
    const auto at_start = desktop.bands(main, facts::heading_colour);
    const auto shifted_by = [&](int dx) {
        const auto now = desktop.bands(main, facts::heading_colour);
        if (now.size() != at_start.size())
            return false;
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i].top != at_start[i].top || now[i].bottom != at_start[i].bottom ||
                std::abs(now[i].left - at_start[i].left - dx) > 1 ||
                std::abs(now[i].right - at_start[i].right - dx) > 1)
                return false;
        return true;
    };
    // Even widths, so the centres fall on whole pixels.
    const std::vector<std::tuple<std::string, int, int>> cases{
        {"wider and taller", 800, 600},
        {"narrower and shorter", 300, 120},
        {"back as at start", facts::main_width, facts::main_height},
    };
    for (const auto& [name, width, height] : cases) {
        const int dx = (width - facts::main_width) / 2;
        desktop.resize(main, width, height);
        expect(desktop.wait_until([&] { return shifted_by(dx); }, 10s), "resized " + name,
               "heading and label at " + text(at_start) + " moved by " + std::to_string(dx),
               text(desktop.bands(main, facts::heading_colour)));
        std::printf("ok: resized %s\n", name.c_str());
    }
}

// Keys that must not end the program. Input is handled in order, so once a later press of the
// button has come to its end, the key has been handled.
void keys_ignored(Desktop& desktop)
{
    Presses presses(desktop);
    const std::vector<std::vector<std::string>> chords{
        {"Control_L", "Shift_L", "q"}, {"q"}, {"Alt_L", "q"}};
    for (const auto& chord : chords) {
        if (desktop.lists_windows()) {
            desktop.keys_in(desktop.main_window(), chord);
            presses.press_and_settle();
        } else {
            // The main window has the focus once every press before has come to its end.
            desktop.keys(chord);
            desktop.press_button();
            presses.alive();
        }
        std::string keys;
        for (const std::string& key : chord)
            keys += (keys.empty() ? "" : "+") + key;
        std::printf("ok: %s ignored\n", keys.c_str());
    }
}

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const auto desktop = open_desktop();
    arguments(*desktop, program, temp_directory.path());

    desktop->start({program}, temp_directory.path());
    app_id(*desktop);
    if (desktop->moves_pointer())
        button_colours(*desktop);
    else
        std::printf("skipped on %s: the button under the pointer, which the test cannot move "
                    "there\n",
                    desktop->name().c_str());
    // Where the desktop tiles, the window takes the size it gives.
    if (desktop->lists_windows() && !desktop->tiles())
        resizes(*desktop);
    else
        std::printf("skipped on %s: resizes by the window manager, which this desktop does not "
                    "leave to the test\n",
                    desktop->name().c_str());
    keys_ignored(*desktop);
    if (desktop->lists_windows()) {
        desktop->close(desktop->main_window());
        expect_ended(*desktop, "closing the main window through the desktop", "at the end");
        std::puts("ok: closed through the desktop");
    } else {
        quit_with_control_q(*desktop, "at the end");
        std::printf("skipped on %s: closing the main window through the desktop, which offers "
                    "the test no way to\n",
                    desktop->name().c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test_of(argc, argv, run);
}
