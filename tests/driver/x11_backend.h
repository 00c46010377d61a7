// SPDX-License-Identifier: MIT
// The driver on an X display, under any window manager, composited or not: XTest for the pointer
// and keys, the window manager's EWMH messages, RECORD for the window tree, and the root window's
// pixels for what the screen shows.
#pragma once

#include "child_process.h"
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
    // Where $DESKTOP_ANIMATES.
    bool animates() const override { return screen_.animated(); }
    bool records_requests() const override { return true; }
    bool moves_pointer() const override { return true; }
    // With the pointer away from where any window may show.
    void start(const std::vector<std::string>& command, const std::string& directory) override;
    process::Child& app() override { return program_->app(); }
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
    std::optional<std::string> window_class(WindowId window) override;
    int asked_to_show(const std::string& title) override;
    bool made_one_after_another(const std::string& title) override;
    // From a walk of the window tree.
    std::optional<int> shown_now(const std::string& title) override;
    void point_at_button(int dx) override;
    void park_pointer() override;
    bool wait_until(const std::function<bool()>& done, milliseconds bound) override;

private:
    // The program's windows are this many times their size in the display's pixels.
    int scale_;
    std::string name_;
    // Made first, so that it follows every window of the program from its start.
    x11::ScreenRecorder screen_;
    x11::X11Display x11_;
    std::unique_ptr<x11::Program> program_;
    // The server's time when the program was started: windows made before are an earlier one's.
    Time started_ = 0;
};

} // namespace driver
