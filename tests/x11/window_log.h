// SPDX-License-Identifier: MIT
// Every top-level window on the display, as its client asks for it: created, titled, mapped,
// unmapped, destroyed, in the X server's order and with the server's time. The RECORD extension
// has the server copy each request and event as it handles it, so nothing is missed or read back
// too late, however short-lived the window and however slow this process.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace x11 {

// `asked_to_map`: the window's client asked for it to be shown, once; `mapped`: it was, by the
// server or the window manager. `clicked`: a pointer button went down, anywhere (window None).
enum class Change { created, titled, asked_to_map, mapped, unmapped, destroyed, resized, clicked };

// One change, in server order; `title`, `width` and `height` are the window's at that moment.
struct Record {
    Time time;
    Change change;
    Window window;
    std::string title;
    int width;
    int height;
};

// A top-level window: what it is now, and when it first reached each state. `frame`: a window
// manager's frame around another client's window.
struct LoggedWindow {
    Window window;
    std::string title;
    bool frame = false;
    int width = 0;
    int height = 0;
    bool on_screen = false;
    bool gone = false;
    Time created = 0;
    std::optional<Time> asked_to_map;
    std::optional<Time> mapped;
    std::optional<Time> unmapped;
    std::optional<Time> destroyed;
};

class WindowLog {
public:
    WindowLog(); // on $DISPLAY
    ~WindowLog();
    WindowLog(const WindowLog&) = delete;
    WindowLog& operator=(const WindowLog&) = delete;

    // Takes in every change the server made before this call; returns the server's time now.
    Time catch_up();
    // Takes in what has arrived, waiting at most `span_ms` for more.
    void take_in(int span_ms);

    const std::vector<Record>& records() const { return records_; }
    // Every top-level window since the log began, in order of creation. References to them stay
    // valid as more come.
    const std::deque<LoggedWindow>& tops() const { return tops_; }
    // The windows titled `title`, or so titled when they were destroyed, in order of creation.
    std::vector<const LoggedWindow*> titled(const std::string& title) const;
    const LoggedWindow* find(Window window) const;
    // The server's time when catch_up() last returned.
    Time now() const { return now_; }

private:
    void handle(const XRecordInterceptData& datum);
    void request(Time time, const unsigned char* data);
    void event(Time time, const unsigned char* data);
    void note(Time time, Change change, LoggedWindow& top);
    LoggedWindow* latest(Window window);
    static void receive(XPointer closure, XRecordInterceptData* datum);

    Display* control_;
    Display* data_;
    unsigned long context_;
    Window root_;
    Atom net_wm_name_;
    Atom mutter_frame_for_;
    Atom mark_;
    long marks_sent_ = 0;
    long marks_seen_ = 0;
    Time now_ = 0;
    bool ended_ = false;
    std::vector<Record> records_;
    std::deque<LoggedWindow> tops_;
};

} // namespace x11
