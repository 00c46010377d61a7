// SPDX-License-Identifier: MIT
// The real program on a real X server: what it shows at start whatever its arguments, the keys
// that end it and those that do not, and its layout as the window manager resizes the main window.
//   lifecycle_test PROGRAM
#include "check.h"
#include "presses.h"

#include <cstdio>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using namespace e2e;

std::string program_path;
std::string work;

// The main window as built, and nothing else on it: #121212 in every row from edge to edge, the
// white heading and below it the white label on a button of colour `button`.
bool looks_at_rest(Program& program, unsigned long button)
{
    const Desk& desk = program.desk();
    const Window main = program.main_window();
    const auto white = desk.bands(main, 0xffffff);
    return desk.bands(main, 0x121212) ==
               std::vector<Band>{{0, main_height - 1, 0, main_width - 1}} &&
           white.size() == 2 && encloses(desk.bands(main, button), white[1]) &&
           desk.bands(main, 0xff0000).empty();
}

void without_a_display()
{
    // Without any window system the toolkit gives up: its reason on stderr, status 1, no core dump.
    App app({program_path}, work, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    expect(app.exit_status(response_bound) == 1, "without a display", "status 1",
           describe(app.exit_status(0ms)));
    expect(app.errors().find("no Qt platform plugin could be initialized") != std::string::npos,
           "without a display, standard error", "the toolkit's reason", app.errors());
    expect_equal(app.output(), std::string(), "without a display, standard output");
    std::puts("ok: without a display");
}

// Neither Qt nor anything else may take these for options: the program reads no command line.
void arguments()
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
    for (const auto& [name, arguments] : cases) {
        Desk desk;
        std::vector<std::string> command{program_path};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Program program(desk, command, work);
        desk.park_pointer();
        std::string shown;
        for (const Top& top : desk.watch().tops())
            if (top.mapped && !top.title.empty())
                shown += "'" + top.title + "' " + std::to_string(top.width) + 'x' +
                         std::to_string(top.height) + "; ";
        expect_equal(shown, "'" + main_title + "' 500x350; ",
                     "arguments " + name + ", windows shown");
        expect(desk.wait_until([&] { return looks_at_rest(program, 0x333333); }, 10s),
               "arguments " + name, "the main window as built",
               "white " + text(desk.bands(program.main_window(), 0xffffff)));
        program.expect_quit("arguments " + name);
        expect_equal(program.app().output(), std::string(),
                     "arguments " + name + ", standard output");
        std::printf("ok: arguments %s\n", name.c_str());
    }
}

void colours_keys_and_close()
{
    Desk desk;
    Program program(desk, {program_path}, work);
    Presses presses(program);
    // The button turns #555555 while the pointer is over it, and back again once it has left.
    desk.point_at(program.main_window(), main_width / 2, button_middle);
    expect(desk.wait_until([&] { return looks_at_rest(program, 0x555555); }, 10s),
           "the button under the pointer", "#555555", "otherwise");
    desk.park_pointer();
    expect(desk.wait_until([&] { return looks_at_rest(program, 0x333333); }, 10s),
           "the button once the pointer left", "#333333", "otherwise");
    std::puts("ok: button colours");

    // Keys that must not end the program. Input is handled in order, so once a later press of the
    // button has made its pop-up, the key has been handled.
    program.focus_main_window();
    const std::vector<std::vector<std::string>> keys{
        {"Control_L", "Shift_L", "q"}, {"q"}, {"Alt_L", "q"}};
    for (const auto& chord : keys) {
        desk.keys(chord);
        presses.press_and_settle();
        std::printf("ok: %s ignored\n", (chord.front() + "+" + chord.back()).c_str());
    }
    desk.close(program.main_window());
    const auto status = program.app().exit_status(response_bound);
    expect(status == 0, "closing the main window through the window manager", "status 0",
           describe(status));
    std::puts("ok: closed through the window manager");
}

// Resized by the window manager, the main window keeps the heading and the button at their sizes
// and distances from the top, centred: each moves sideways by half the change of width.
void resizes()
{
    Desk desk;
    Program program(desk, {program_path}, work);
    desk.park_pointer();
    expect(desk.wait_until([&] { return looks_at_rest(program, 0x333333); }, 10s), "at start",
           "the main window as built", "otherwise");
    const Window main = program.main_window();
    const auto at_start = desk.bands(main, 0xffffff);
    const auto shifted_by = [&](int dx) {
        const auto now = desk.bands(main, 0xffffff);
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
        {"back as at start", 500, 350},
    };
    for (const auto& [name, width, height] : cases) {
        desk.resize(main, width, height);
        expect(desk.wait_until([&] { return shifted_by((width - main_width) / 2); }, 10s),
               "resized " + name,
               "heading and label at " + text(at_start) + " moved by " +
                   std::to_string((width - main_width) / 2),
               text(desk.bands(main, 0xffffff)));
        std::printf("ok: resized %s\n", name.c_str());
    }
    program.expect_quit("after the resizes");
    std::puts("ok: Control+q");
}

} // namespace

int main(int argc, char** argv)
{
    return run_test_of(argc, argv, [](const std::string& program) {
        program_path = program;
        const Scratch scratch;
        work = scratch.path();
        without_a_display();
        arguments();
        colours_keys_and_close();
        resizes();
    });
}
