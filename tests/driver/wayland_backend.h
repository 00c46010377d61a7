// SPDX-License-Identifier: MIT
// The driver on the headless Wayland desktops of tests/desktops/wayland_desktop.sh. On sway: its
// IPC for the program's windows and the focus, grim for a window's pixels, and
// wayland-screen-record for what the screen showed when. On GNOME Shell and KWin, which list no
// windows to it: keys, time for the program to settle, and what their screens showed of each
// press, as GNOME Shell reads it at each of its frames and as KWin's screenshots show it.
#pragma once

#include "child_process.h"
#include "desktop.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace driver {

// Milliseconds on the clock of the Wayland desktops' window times.
long wayland_clock_ms();

// type_keys ($TYPE_KEYS), one process for the whole test: on GNOME Shell the remote desktop session
// ends when its client leaves.
class KeyTypist {
public:
    KeyTypist();
    // "key NAME..." or "chord NAME..."; returns once the keys are typed.
    void type(const std::string& command);

private:
    process::Child typist_;
};

// One connection to sway's IPC socket, $SWAYSOCK.
class SwayConnection {
public:
    struct Message {
        std::uint32_t type;
        std::string payload;
    };

    SwayConnection();
    ~SwayConnection();
    SwayConnection(const SwayConnection&) = delete;
    SwayConnection& operator=(const SwayConnection&) = delete;

    void send(std::uint32_t type, const std::string& payload);
    // The next message; nothing once the connection is shut or sway has gone.
    std::optional<Message> receive();
    // Sends and returns the reply's payload, on a connection that subscribes to nothing.
    std::string ask(std::uint32_t type, const std::string& payload);
    // Wakes a receive() waiting in another thread, which then returns nothing.
    void shut_down();

private:
    int socket_ = -1;
};

// What the Wayland desktops share: the program started as a child of the test, and keys through
// the typist.
class WaylandDesktop : public Desktop {
public:
    process::Child& app() override { return *app_; }
    void keys(const std::vector<std::string>& chord) override;
    void type_burst(const std::vector<std::vector<std::string>>& chords) override;
    // Space, for the button has the keyboard focus.
    void press_held_button() override;
    bool wait_until(const std::function<bool()>& done, milliseconds bound) override;

protected:
    KeyTypist typist_;
    std::unique_ptr<process::Child> app_;
};

class SwayDesktop final : public WaylandDesktop {
public:
    SwayDesktop();
    ~SwayDesktop() override;

    std::string name() const override { return "sway"; }
    bool lists_windows() const override { return true; }
    bool sees_screen() const override { return true; }
    bool tiles() const override { return true; }
    // `command` may be a wrapper, such as strace, that starts the program as its child.
    void start(const std::vector<std::string>& command, const std::string& directory) override;
    void press_button() override;
    void hold_button() override { focus(main_); }
    void focus(WindowId window) override;
    void close(WindowId window) override;
    void resize(WindowId window, int width, int height) override;
    std::vector<long> press_times() override { return press_times_; }
    std::vector<WindowSeen> windows() override;
    std::string main_title() override;
    std::vector<Band> bands(WindowId window, unsigned long rgb) override;
    WindowId main_window() const override { return main_; }

    std::optional<std::string> app_id(WindowId window) override;

private:
    // A window as sway's window events told it, with the times they came.
    struct Window {
        WindowId id = 0;
        long pid = 0;
        std::string title;
        int width = 0;
        int height = 0;
        long mapped = 0;
        std::optional<long> gone;
    };
    // One line of wayland-screen-record: the counts of the colours it was started with.
    struct Frame {
        long time = 0;
        long password = 0;
        long alarm = 0;
        long popup = 0;
    };

    void follow_windows();
    void take_window_event(const std::string& payload);
    // Returns once every window event that sway sent before now has been taken in.
    void catch_up();
    // Fails unless sway did as told; `window_may_be_gone` lets a command find no window.
    void run_command(const std::string& command, bool window_may_be_gone = false);
    void fill_popups_on_screen(std::vector<WindowSeen>& seen) const;
    void fill_alarms_on_screen(std::vector<WindowSeen>& seen) const;

    SwayConnection commands_;
    SwayConnection events_;
    process::Child recorder_;
    WindowId main_ = 0;
    // The process whose windows are the program's: the one started, or its child under a wrapper.
    long program_pid_ = 0;
    // When each Space was sent to the typist.
    std::vector<long> press_times_;

    // What the two threads take in, and the ticks that mark how far the events have come.
    mutable std::mutex mutex_;
    std::condition_variable ticked_;
    std::vector<Window> windows_;
    std::vector<Frame> frames_;
    std::string last_tick_;
    unsigned ticks_sent_ = 0;
    std::thread window_follower_;
    std::thread screen_follower_;
};

// GNOME Shell and KWin, which list no windows to this driver: keys, time for the program to settle,
// and a reader of the screen for what each press showed. On GNOME Shell the reader is the shell
// itself (tests/desktops/gnome-shell-43/extension.js): at each frame it paints, the pixels of the
// box that holds the program's pop-ups and alarm windows, fading ones included, so that no frame
// goes unread however busy the machine; its screen cast sent only some of its frames under load,
// and missed passwords that the shell showed in a frame or two. It cannot tell one window's pixels
// from another's in the box, nor see the rest of the screen. On KWin, workspace screenshots taken
// as fast as KWin gives them, which may fall between two frames.
class RecordedDesktop final : public WaylandDesktop {
public:
    enum class Kind { gnome_shell, kwin };

    explicit RecordedDesktop(Kind kind);
    // Tells what the screen showed of the presses, where no check failed.
    ~RecordedDesktop() override;

    std::string name() const override;
    bool lists_windows() const override { return false; }
    bool sees_screen() const override { return false; }
    // Gives the program time to show its main window, which the desktop focuses.
    void start(const std::vector<std::string>& command, const std::string& directory) override;
    // Space in the focused window, the main window once every earlier press has settled; then
    // waits for this press to settle, by time, and expects the screen to have shown its password's
    // green, at any strength, or an overload's alarm windows.
    void press_button() override;
    // Nothing to ready: Space goes to the focused window, the main window, for the pop-ups show
    // without taking the focus.
    void hold_button() override {}
    void focus(WindowId window) override;
    void close(WindowId window) override;
    void resize(WindowId window, int width, int height) override;
    std::vector<WindowSeen> windows() override { return {}; }
    std::string main_title() override;
    std::vector<Band> bands(WindowId window, unsigned long rgb) override;
    WindowId main_window() const override { return 0; }

private:
    // One line of the reader: the counts of the colours it was started with, on GNOME Shell those
    // of the box where the program's windows are, on KWin of the whole screen.
    struct Frame {
        long time = 0;
        long password = 0;
        long alarm = 0;
        long green_tint = 0;
    };

    // "GNOME Shell" or "KWin".
    const char* shown_name() const;

    Kind kind_;
    process::Child recorder_;
    int presses_ = 0;
    // Presses whose password reached the screen at its full colour, and only faded.
    int passwords_whole_ = 0;
    int passwords_faded_ = 0;
    std::mutex mutex_;
    std::vector<Frame> frames_;
    std::thread screen_follower_;
};

} // namespace driver
