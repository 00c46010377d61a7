// SPDX-License-Identifier: MIT
// The driver on an X display, under any window manager, composited or not: XTest for the pointer
// and keys, the window manager's EWMH messages, RECORD for the window tree, and the root window's
// pixels for what the screen shows.
#pragma once

#include "desktop.h"
#include "program.h"
#include "screen_recorder.h"

#include <memory>

namespace driver {

class X11Desktop final : public Desktop {
public:
    explicit X11Desktop(std::string name);

    std::string name() const override { return name_; }
    bool lists_windows() const override { return true; }
    bool sees_screen() const override { return true; }
    // With the pointer away from where any window may show.
    void start(const std::vector<std::string>& command, const std::string& directory) override;
    xkit::App& app() override { return program_->app(); }
    void press_button() override;
    bool press_button_within(milliseconds bound) override;
    void keys(const std::vector<std::string>& chord) override;
    void type_burst(const std::vector<std::vector<std::string>>& chords) override;
    void hold_button() override;
    void press_held_button() override;
    void focus(WindowId window) override;
    void keys_in(WindowId window, const std::vector<std::string>& chord) override;
    void close(WindowId window) override;
    void resize(WindowId window, int width, int height) override;
    std::vector<long> press_times() override;
    std::vector<WindowSeen> windows() override;
    std::string main_title() override;
    std::vector<Band> bands(WindowId window, unsigned long rgb) override;
    WindowId main_window() const override { return program_->main_window(); }
    bool wait_until(const std::function<bool()>& done, milliseconds bound) override;

    // Whether the desktop fades or scales windows in ($DESKTOP_ANIMATES): then a window is on the
    // screen from the first frame that shows any of it, and off it once nothing of it shows.
    bool animates() const { return screen_.animated(); }
    // Of `windows`, those the screen also showed whole, at full colour.
    int shown_in_full(const std::vector<WindowSeen>& windows) const;
    // Windows titled `title` whose client asked for them to be shown, mapped by now or not.
    int asked_to_show(const std::string& title);
    // Whether each window titled `title` was made only once the one made before it was mapped.
    bool made_one_after_another(const std::string& title);

    // The pointer over the button, `dx` pixels right of its middle, and away in the screen's far
    // corner.
    void point_at_button(int dx);
    void park_pointer();
    // Windows titled `title` that a fresh look at the window tree finds viewable, rather than
    // the server's records.
    int viewable_now(const std::string& title) const;

private:
    std::string name_;
    // The program's windows are this many times their size in the display's pixels.
    int scale_;
    // Made first, so that it follows every window of the program from its start.
    xkit::ScreenRecorder screen_;
    xkit::X11Display x11_;
    std::unique_ptr<xkit::Program> program_;
    // The server's time when the program was started: windows made before are an earlier one's.
    Time started_ = 0;
};

} // namespace driver
