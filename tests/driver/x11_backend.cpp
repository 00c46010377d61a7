// SPDX-License-Identifier: MIT
#include "x11_backend.h"

#include "check.h"
#include "screen_tests.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace driver {

namespace {

using namespace std::chrono_literals;

// Longer than the X server's clock step, the millisecond.
constexpr milliseconds key_interval = 2ms;
// How long a window manager has to give a window the focus it was asked to before the test gives
// it straight.
constexpr milliseconds focus_wait = 1000ms;
// Three frames of a 60 Hz screen: an animation on a busy machine may skip one or two.
constexpr milliseconds still_span = 50ms;
constexpr milliseconds still_recheck = 10ms;

// The display's pixels to one of the program's own: QT_SCALE_FACTOR, which the desktop sets for a
// HiDPI screen.
int display_scale()
{
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor != nullptr && *factor != '\0' ? std::max(1, std::atoi(factor)) : 1;
}

} // namespace

X11Desktop::X11Desktop(std::string name)
    : scale_(display_scale()),
      // The figures of a HiDPI screen are not those of the same desktop at scale 1.
      name_(scale_ == 1 ? std::move(name) : name + " at scale " + std::to_string(scale_)),
      screen_(
          {{facts::popup_title, x11::window_tests(facts::popup_background, facts::password_colour)},
           {facts::alarm_title, x11::window_tests(facts::alarm_background, facts::alarm_text)}})
{
}

void X11Desktop::start(const std::vector<std::string>& command, const std::string& directory)
{
    // The main window may show where a press left the pointer, and its button then in the colour
    // it has under the pointer.
    x11_.park_pointer();
    // The server takes a moment to destroy the windows of a program that ended: until then its
    // main window could be taken for the new one's.
    check::expect(x11_.wait_until(
                      [&] {
                          return std::ranges::none_of(
                              x11_.window_log().titled(facts::main_title),
                              [](const x11::LoggedWindow* top) { return top->on_screen; });
                      },
                      facts::response_bound),
                  "before a start", "no main window on the screen", "one still there");
    started_ = x11_.window_log().catch_up();
    program_ = std::make_unique<x11::Program>(x11_, command, directory);
    // mutter, under GNOME Shell too, drops a click on a window it has mapped but not yet drawn,
    // and GNOME Shell 48 one during the animation that brings the window in, which looks whole long
    // before it ends: a person clicks what the screen shows whole and still.
    const x11::ScreenTest drawn =
        x11::window_tests(facts::main_background, facts::button_background).shown;
    const Window main = program_->main_window();
    image::Image before;
    auto unchanged_since = x11::Clock::now();
    const auto shown_still = [&] {
        image::Image now = x11_.screen_over(main);
        if (!drawn(now, {}) || now.pixels != before.pixels) {
            before = std::move(now);
            unchanged_since = x11::Clock::now();
            return false;
        }
        return x11::Clock::now() - unchanged_since >= still_span;
    };
    check::expect(x11_.wait_until(shown_still, facts::response_bound, still_recheck), "start",
                  "the main window on the screen in full and still", "not so");
}

void X11Desktop::press_button()
{
    check::expect(press_button_within(facts::response_bound), "a press", "the button on top",
                  "covered");
}

bool X11Desktop::press_button_within(milliseconds bound)
{
    // A pop-up left open may lie over the button: the main window is raised until it is on top.
    const Window main = program_->main_window();
    x11_.activate(main);
    return x11_.wait_until(
        [&] {
            return x11_.click_if_on_top(main, x11_.window_log().find(main)->width / 2,
                                        facts::button_middle * scale_);
        },
        bound);
}

void X11Desktop::keys(const std::vector<std::string>& chord)
{
    x11_.keys(chord);
}

void X11Desktop::type_burst(const std::vector<std::vector<std::string>>& chords)
{
    // A key released and pressed again within the server's millisecond is, to the toolkit, one
    // key held down and repeating, which a button ignores.
    for (const std::vector<std::string>& chord : chords) {
        x11_.keys(chord);
        std::this_thread::sleep_for(key_interval);
    }
}

void X11Desktop::hold_button()
{
    // Smaller than every window the program makes, so that a window manager that puts them over
    // the main window's middle leaves them showing around it: a window wholly under one kept above
    // never reaches the screen, and the program waits its second for each.
    constexpr int held_width = 300;
    constexpr int held_height = 120;
    const Window main = program_->main_window();
    x11_.resize(main, held_width * scale_, held_height * scale_);
    const auto resized = [&] {
        const x11::LoggedWindow* logged = x11_.window_log().find(main);
        return logged->width == held_width * scale_ && logged->height == held_height * scale_;
    };
    const bool held = x11_.wait_until(resized, facts::response_bound);
    const x11::LoggedWindow* logged = x11_.window_log().find(main);
    check::expect(held, "the main window held",
                  std::to_string(held_width) + "x" + std::to_string(held_height),
                  std::to_string(logged->width) + "x" + std::to_string(logged->height));
    x11_.keep_above(main);
    point_at_button(0);
}

void X11Desktop::press_held_button()
{
    x11_.click();
}

void X11Desktop::focus(WindowId window)
{
    const auto active = [&] { return x11_.active_window() == Window(window); };
    x11_.activate(Window(window));
    x11_.wait_until(active, facts::response_bound);
    const x11::LoggedWindow* other = x11_.window_log().find(x11_.active_window());
    check::expect(active(), "giving a window the focus", "it active",
                  other != nullptr
                      ? "'" + other->title + "'" + (other->gone ? ", closed," : "") + " active"
                      : "window " + std::to_string(x11_.active_window()) + " active");
}

void X11Desktop::keys_in(WindowId window, const std::vector<std::string>& chord)
{
    // A window manager that focuses new windows may hand the focus to one between its giving it
    // and the keys; one busy placing windows may mark the window active well before it has the
    // focus. Past a second the focus is given to it straight, as a click would.
    const auto id = Window(window);
    x11_.activate(id);
    if (x11_.wait_until([&] { return x11_.keys_if_focused(id, chord, false); }, focus_wait))
        return;
    x11_.keys_if_focused(id, chord, true);
}

void X11Desktop::close(WindowId window)
{
    x11_.close(Window(window));
}

std::vector<long> X11Desktop::press_times()
{
    x11_.window_log().catch_up();
    std::vector<long> times;
    for (const x11::Record& record : x11_.window_log().records())
        if (record.change == x11::Change::clicked && record.time >= started_)
            times.push_back(long(record.time));
    return times;
}

std::vector<WindowSeen> X11Desktop::windows()
{
    x11_.window_log().catch_up();
    std::map<Window, x11::ScreenRecord> on_screen;
    for (const x11::ScreenRecord& record : screen_.records())
        on_screen[record.window] = record;
    std::vector<WindowSeen> seen;
    for (const x11::LoggedWindow& top : x11_.window_log().tops()) {
        if ((!top.mapped && !top.gone && top.title.empty()) || top.created < started_)
            continue;
        WindowSeen window;
        window.id = top.window;
        window.title = top.title;
        window.width = top.width / scale_;
        window.height = top.height / scale_;
        if (top.mapped)
            window.mapped = long(*top.mapped);
        if (top.gone)
            window.gone = long(top.destroyed ? *top.destroyed : *top.unmapped);
        if (const auto found = on_screen.find(top.window); found != on_screen.end()) {
            const auto& first =
                animates() ? found->second.first_visible : found->second.first_shown;
            if (first)
                window.on_screen = long(*first);
            if (found->second.first_shown)
                window.whole_on_screen = long(*found->second.first_shown);
            if (found->second.gone)
                window.off_screen = long(*found->second.gone);
        }
        seen.push_back(window);
    }
    return seen;
}

int X11Desktop::asked_to_show(const std::string& title)
{
    x11_.window_log().catch_up();
    const auto titled = x11_.window_log().titled(title);
    return int(std::ranges::count_if(titled, [&](const x11::LoggedWindow* top) {
        return top->created >= started_ && top->asked_to_map.has_value();
    }));
}

bool X11Desktop::made_one_after_another(const std::string& title)
{
    x11_.window_log().catch_up();
    std::set<Window> titled;
    for (const x11::LoggedWindow* top : x11_.window_log().titled(title))
        if (top->created >= started_)
            titled.insert(top->window);
    bool waiting = false;
    for (const x11::Record& record : x11_.window_log().records()) {
        if (!titled.contains(record.window))
            continue;
        if (record.change == x11::Change::created && std::exchange(waiting, true))
            return false;
        if (record.change == x11::Change::mapped)
            waiting = false;
    }
    return true;
}

void X11Desktop::point_at_button(int dx)
{
    const Window main = program_->main_window();
    x11_.point_at(main, x11_.window_log().find(main)->width / 2 + dx * scale_,
                  facts::button_middle * scale_);
}

void X11Desktop::park_pointer()
{
    x11_.park_pointer();
}

void X11Desktop::resize(WindowId window, int width, int height)
{
    x11_.resize(Window(window), width * scale_, height * scale_);
}

std::optional<int> X11Desktop::shown_now(const std::string& title)
{
    return x11_.viewable_now(title);
}

std::optional<std::string> X11Desktop::window_class(WindowId window)
{
    return x11_.window_class(Window(window));
}

std::string X11Desktop::main_title()
{
    x11_.window_log().catch_up();
    return program_->main_title_now();
}

std::vector<Band> X11Desktop::bands(WindowId window, unsigned long rgb)
{
    std::vector<Band> bands = x11_.bands(Window(window), rgb);
    for (Band& band : bands)
        band = {band.top / scale_, (band.bottom + 1) / scale_ - 1, band.left / scale_,
                (band.right + 1) / scale_ - 1};
    return bands;
}

bool X11Desktop::wait_until(const std::function<bool()>& done, milliseconds bound)
{
    return x11_.wait_until(done, bound);
}

} // namespace driver
