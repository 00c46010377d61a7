// SPDX-License-Identifier: MIT
#include "x11_desktop.h"

#include "check.h"
#include "screen_tests.h"

#include <algorithm>
#include <map>

namespace driver {

// Each window title is paired with the colour tests that the recorder applies to it: a pop-up is
// known by its background and password colour, an alarm window by its background and text.
X11Desktop::X11Desktop(std::string name)
    : name_(std::move(name)),
      screen_(
          {{facts::popup_title,
            xkit::window_tests(facts::popup_background, facts::password_colour)},
           {facts::alarm_title, xkit::window_tests(facts::alarm_background, facts::alarm_text)}})
{
}

void X11Desktop::start(const std::string& program, const std::string& directory)
{
    // On a restart the new program is constructed before the assignment destroys the old one, so
    // the two exist together for a moment.
    program_ = std::make_unique<xkit::Program>(desk_, std::vector<std::string>{program}, directory);
}

void X11Desktop::press_button()
{
    // A pop-up left open may lie over the button: the main window is raised until it is on top.
    const Window main = program_->main_window();
    desk_.activate(main);
    xkit::expect(desk_.wait_until(
                     [&] {
                         // The width is looked up again on each try, so a resize between tries
                         // still gives the middle: 400 wide clicks at x = 200. The watch must
                         // already know the main window, as the result of find is dereferenced
                         // unchecked.
                         return desk_.click_if_on_top(main, desk_.watch().find(main)->width / 2,
                                                      facts::button_middle);
                     },
                     facts::response_bound),
                 "a press", "the button on top", "covered");
}

void X11Desktop::keys(const std::vector<std::string>& chord)
{
    desk_.keys(chord);
}

void X11Desktop::focus(WindowId window)
{
    desk_.activate(Window(window));
    // Waiting until the window is active keeps keys typed next from reaching the one that was
    // active before.
    xkit::expect(desk_.wait_until([&] { return desk_.active_window() == Window(window); },
                                  facts::response_bound),
                 "giving a window the focus", "it active", "another window active");
}

void X11Desktop::close(WindowId window)
{
    desk_.close(Window(window));
}

std::vector<long> X11Desktop::press_times()
{
    desk_.watch().catch_up();
    std::vector<long> times;
    for (const xkit::Record& record : desk_.watch().records())
        if (record.change == xkit::Change::clicked)
            times.push_back(long(record.time));
    return times;
}

std::vector<WindowSeen> X11Desktop::windows()
{
    desk_.watch().catch_up();
    // Keyed by window, so a later record of the same window replaces an earlier one.
    std::map<Window, xkit::ScreenRecord> on_screen;
    for (const xkit::ScreenRecord& record : screen_.records())
        on_screen[record.window] = record;
    std::vector<WindowSeen> seen;
    for (const xkit::Top& top : desk_.watch().tops()) {
        // An untitled window that was neither mapped nor gone is left out; a titled one stays,
        // with its mapped time empty.
        if (!top.mapped && !top.gone && top.title.empty())
            continue;
        WindowSeen window;
        window.id = top.window;
        window.title = top.title;
        window.width = top.width;
        window.height = top.height;
        if (top.mapped)
            window.mapped = long(*top.mapped);
        // The time of destruction wins over that of unmapping. A window marked gone must have one
        // of the two.
        if (top.gone)
            window.gone = long(top.destroyed ? *top.destroyed : *top.unmapped);
        if (const auto found = on_screen.find(top.window); found != on_screen.end()) {
            // On an animated desktop the first visible moment counts, elsewhere the first showing
            // in full.
            const auto& first =
                animates() ? found->second.first_visible : found->second.first_shown;
            if (first)
                window.on_screen = long(*first);
            if (found->second.gone)
                window.off_screen = long(*found->second.gone);
        }
        seen.push_back(window);
    }
    return seen;
}

int X11Desktop::shown_in_full(const std::vector<WindowSeen>& windows) const
{
    int shown = 0;
    // Each record adds 1 or 0: with three windows passed and two of them having first_shown, the
    // result is 2. Unlike windows(), this uses first_shown even where the desktop animates.
    for (const xkit::ScreenRecord& record : screen_.records())
        shown += record.first_shown && std::ranges::any_of(windows, [&](const WindowSeen& window) {
                     return window.id == record.window;
                 });
    return shown;
}

std::string X11Desktop::main_title()
{
    desk_.watch().catch_up();
    return program_->main_title_now();
}

std::vector<Band> X11Desktop::bands(WindowId window, unsigned long rgb)
{
    std::vector<Band> found;
    for (const xkit::Band& band : desk_.bands(Window(window), rgb))
        found.push_back({band.top, band.bottom, band.left, band.right});
    return found;
}

bool X11Desktop::wait_until(const std::function<bool()>& done, milliseconds bound)
{
    return desk_.wait_until(done, bound);
}

} // namespace driver
