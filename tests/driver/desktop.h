// SPDX-License-Identifier: MIT
// What a person does at a desktop and sees on it, whatever the display: the end-to-end scenarios
// are written once against this, and each kind of display has a backend.
#pragma once

#include "child_process.h"
#include "facts.h"
#include "image.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace driver {

using std::chrono::milliseconds;
using WindowId = std::uint64_t;

// One top-level window of the program. Times are milliseconds on the backend's own clock.
struct WindowSeen {
    WindowId id = 0;
    std::string title;
    int width = 0;
    int height = 0;
    std::optional<long> mapped;
    std::optional<long> gone;
    // When the screen first showed it whole, and the first look after that which no longer saw
    // it; unset where the backend cannot see the screen.
    std::optional<long> on_screen;
    std::optional<long> off_screen;
    // Where the desktop animates(), on_screen is the first frame that showed any of it: this is
    // the first that showed it whole, at full colour, if one did.
    std::optional<long> whole_on_screen;
};

using image::Band;

class Desktop {
public:
    virtual ~Desktop() = default;

    // The desktop's name, as the test's registration gives it.
    virtual std::string name() const = 0;
    // Whether windows() lists the program's windows: where not, it is empty, and main_title(),
    // bands(), focus() and close() fail.
    virtual bool lists_windows() const = 0;
    // Whether windows() tells when the screen showed each window.
    virtual bool sees_screen() const = 0;
    // Whether the desktop tiles the main window, which then takes the size the desktop gives it
    // rather than its own.
    virtual bool tiles() const { return false; }
    // Whether the desktop fades or scales windows in: then a window is on the screen from the
    // first frame that shows any of it, and off it once nothing of it shows.
    virtual bool animates() const { return false; }
    // Whether windows() is the display server's own record: when each window was made and asked
    // to be shown, times to the server's millisecond, rather than events read late.
    virtual bool records_requests() const { return false; }
    // Whether the test can move the pointer, for point_at_button() and park_pointer().
    virtual bool moves_pointer() const { return false; }

    // Starts `command`, the program and its arguments, and waits until its main window is on
    // screen. Any program it started before must have ended.
    virtual void start(const std::vector<std::string>& command, const std::string& directory) = 0;
    virtual process::Child& app() = 0;

    // Presses "Generate Password" as a person would: a click where the desktop allows it, Space
    // with the button focused where not.
    virtual void press_button() = 0;
    // Presses as press_button() does once the button can be reached within `bound`, and returns
    // whether it could: on X11 a window the desktop keeps above the main window may cover it.
    virtual bool press_button_within(milliseconds bound)
    {
        static_cast<void>(bound);
        press_button();
        return true;
    }
    // Presses the keys named in `chord` (key symbols such as "Control_L", "q") in order and
    // releases them in reverse, in the window that has the focus.
    virtual void keys(const std::vector<std::string>& chord) = 0;
    // Types each of `chords` as keys() does, one after another in one burst, as fast as the
    // desktop takes keys, so that later ones reach the program while it handles earlier ones.
    virtual void type_burst(const std::vector<std::vector<std::string>>& chords) = 0;
    // Readies the button for presses made without a look: on X11 the main window made smaller than
    // the windows the program makes and kept above them, and the pointer over the button; on
    // Wayland the main window focused.
    virtual void hold_button() = 0;
    // One press of the readied button at once, as an auto-clicker makes it, covered or not.
    virtual void press_held_button() = 0;
    // Raises `window` and gives it the keyboard focus, and waits until it has it.
    virtual void focus(WindowId window) = 0;
    // Gives `window` the focus and presses `chord` there as keys() does. Where the backend can, it
    // makes sure that no window shown meanwhile has taken the focus before the keys.
    virtual void keys_in(WindowId window, const std::vector<std::string>& chord)
    {
        focus(window);
        keys(chord);
    }
    // Asks the window manager or compositor to close `window`, as its close control does.
    virtual void close(WindowId window) = 0;
    // Asks the window manager or compositor, on the user's behalf, to resize `window`.
    virtual void resize(WindowId window, int width, int height) = 0;
    // Where moves_pointer(): the pointer over the button, `dx` pixels right of its middle, and away
    // in the screen's far corner.
    virtual void point_at_button(int dx);
    virtual void park_pointer();

    // When each press of the button was made so far, on the clock of windows(); empty where the
    // backend cannot tell.
    virtual std::vector<long> press_times() { return {}; }
    // Every window of the program so far, in order of creation, up to date.
    virtual std::vector<WindowSeen> windows() = 0;
    virtual std::string main_title() = 0;
    // Where `window` shows exactly `rgb`, top band first; empty if it is gone.
    virtual std::vector<Band> bands(WindowId window, unsigned long rgb) = 0;
    virtual WindowId main_window() const = 0;
    // The Wayland app id of `window`, and the class of its WM_CLASS on X11, by which docks match it
    // to its launcher entry; none where the desktop does not tell.
    virtual std::optional<std::string> app_id(WindowId window);
    virtual std::optional<std::string> window_class(WindowId window);

    // Where records_requests(): windows titled `title` whose client asked for them to be shown,
    // mapped by now or not, and whether each was made only once the one made before it was mapped.
    virtual int asked_to_show(const std::string& title);
    virtual bool made_one_after_another(const std::string& title);
    // Windows titled `title` that a fresh look at the display finds shown, rather than the
    // records; none where the backend has no other look.
    virtual std::optional<int> shown_now(const std::string& title);

    // Takes in what the desktop reports until `done` holds (true) or `bound` has passed (false).
    virtual bool wait_until(const std::function<bool()>& done, milliseconds bound) = 0;
};

// The desktop named by $DESKTOP, on the display the environment gives.
std::unique_ptr<Desktop> open_desktop();

} // namespace driver
