// SPDX-License-Identifier: MIT
// When chosen top-level windows were on screen, judged from the screen's own pixels: the root
// window holds what the X server, or a compositor, has put on screen, and the DAMAGE extension says
// when and where that changed. A thread of its own, with its own connection, looks at each change
// within a millisecond or two, however busy the caller is.
#pragma once

#include "x11_display.h"

#include <X11/Xlib.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace x11 {

// Whether the screen shows a window: `now` is the screen over the window's area at a look,
// `before` the same area while the window was not yet mapped, or empty if the window has moved
// since. Where a followed window mapped later lies over it, both hold ScreenRecorder::covered.
using ScreenTest = std::function<bool(const image::Image& now, const image::Image& before)>;

// `shown`: the window fully drawn. `visible`: any of it on screen, such as the first frame of an
// animation that fades or scales it in; a shown window is visible too, and without `visible` only
// `shown` counts.
struct ScreenTests {
    ScreenTest shown;
    ScreenTest visible;
};

// One followed window as the screen showed it, in the X server's times (the clock of WindowLog).
// The look times are those of the earliest screen change over the window since the look before.
struct ScreenRecord {
    Window window = None;
    std::string title;
    // Bounds the time the window was mapped from above: the time of the first event after the
    // MapNotify, which itself carries none.
    std::optional<Time> mapped;
    std::optional<Time> first_visible;
    std::optional<Time> first_shown;
    std::optional<Time> last_shown;
    // The first look after it was shown that saw it no longer shown; on an animating desktop,
    // the first after it was visible that saw nothing of it.
    std::optional<Time> gone;
    int looks_shown = 0;
};

class ScreenRecorder {
public:
    // Not a colour: stands for pixels of a window that a later window covers. A window wholly
    // covered counts as not shown.
    static constexpr unsigned long covered = 0x1000000;

    // Follows the top-level windows created from now on whose titles `tests` names, on $DISPLAY.
    // Where $DESKTOP_ANIMATES is 1 the desktop fades or scales windows in and out: a window is
    // seen gone once nothing of it is visible, and a later window hides it only once visible.
    explicit ScreenRecorder(std::map<std::string, ScreenTests> tests);
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Every window followed so far, in order of creation.
    std::vector<ScreenRecord> records() const;
    // Looks taken at a window's area. A look is missed when its image already held a later change
    // to the same area: whatever the screen showed in between, such as a window drawn and taken
    // away again, was not seen.
    long looks() const { return looks_; }
    long missed_looks() const { return missed_looks_; }
    bool animated() const { return animated_; }

private:
    // An area of the screen, in root window coordinates.
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Area&) const = default;
    };
    struct Change {
        Area area;
        Time time;
    };
    // A top-level window created since the recorder started.
    struct Tracked {
        ScreenRecord record;
        int width = 0;
        int height = 0;
        Area area;
        bool mapped = false;
        // Its title is tested and it has been mapped: it is in records().
        bool listed = false;
        // Seen gone, or ended too long ago to be on screen still.
        bool done = false;
        // When it was first unmapped or destroyed after being listed.
        std::optional<Time> ended;
        image::Image before;
        Area before_area;
    };

    void run();
    // Moves the events Xlib holds, or can read without waiting, as `mode` says, to `pending_`.
    void take_queued(int mode);
    void renew_damage();
    void handle(const XEvent& event);
    void note_mapped(Tracked& window);
    void handle_damage(const XEvent& event);
    void handle_property(const XPropertyEvent& event);
    void list_if_tested(Tracked& window);
    void end(Tracked& window);
    // Gives `use` the server's time as soon as an event tells it; `tell_time` is that event's.
    void ask_time(std::function<void(Time)> use);
    void tell_time(Time time);
    void read_title(Tracked& window);
    void remember_before(Tracked& window);
    void look_at_changes();
    void look(Tracked& window, Time time);
    // Forgets `before` where it may show a window just like this one.
    void forget_before_if_on_twin(Tracked& window);
    // Whether a followed window of the same title lies exactly where `window`, not yet followed,
    // now is.
    bool lies_on_twin(const Tracked& window) const;
    // Puts `covered` where later windows lie over `window`, on an animating desktop those seen
    // visible; false if nothing of it is left.
    bool cover_later_windows(const Tracked& window, const Area& area, image::Image& now,
                             image::Image& before) const;
    void stop_following(Tracked& window);
    static bool overlap(const Area& one, const Area& other);
    bool place(Tracked& window);
    Area on_screen(Area area) const;
    image::Image capture(const Area& area);
    Tracked* find(Window window);

    const std::map<std::string, ScreenTests> tests_;
    const bool animated_;
    Display* display_;
    int wake_;
    Window root_ = None;
    Area screen_;
    Atom net_wm_name_ = None;
    Atom stamp_atom_ = None;
    Window stamp_window_ = None;
    int damage_event_base_ = 0;
    unsigned long damage_ = 0;
    // The newest damage object while its first report, of the whole screen as it was made, is
    // still to come.
    unsigned long unreported_damage_ = 0;

    // Used by the recording thread alone.
    std::deque<XEvent> pending_;
    std::vector<Change> changes_;
    std::vector<std::function<void(Time)>> time_waiters_;
    std::map<Window, Tracked*> by_window_;
    std::vector<Tracked*> following_;

    // Written by the recording thread under `mutex_`, read by others under it.
    mutable std::mutex mutex_;
    std::deque<Tracked> windows_;

    std::atomic<long> looks_ = 0;
    std::atomic<long> missed_looks_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

} // namespace x11
