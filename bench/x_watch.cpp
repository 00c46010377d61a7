// SPDX-License-Identifier: MIT
#include "x_watch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <ctime>
#include <deque>
#include <poll.h>
#include <stdexcept>

namespace bench {

namespace {

// The program's windows come and go on their own: a question about one already destroyed is
// answered with an error that only means "gone".
int ignore_errors(Display*, XErrorEvent*)
{
    // Xlib ignores this value. What counts is that the handler returns, as Xlib's default one
    // would end the process; the failed call then reports its failure to its caller.
    return 0;
}

// Accepts a property of any type, as titles come in more than one encoding. The length of 256
// counts units of four bytes, so a title is cut after 1024 bytes. A missing property or a window
// already gone gives an empty string.
std::string text_property(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success)
        return {};
    std::string text;
    if (data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    // Xlib allocates the data whatever its format, so it is freed even when it was not taken as
    // text.
    if (data)
        XFree(data);
    return text;
}

} // namespace

XWatch::XWatch() : display_(XOpenDisplay(nullptr))
{
    if (!display_)
        throw std::runtime_error("cannot open the display named by DISPLAY");
    XSetErrorHandler(ignore_errors);
    root_ = DefaultRootWindow(display_);
    net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
    wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wm_delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    // Maps of top-level windows without a window manager; under one, their creation, so that
    // each client window can be watched inside the frame it is moved into.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    // Waits until the server has handled the selection, so that a window created or mapped after
    // the constructor returns is reported.
    XSync(display_, False);
}

XWatch::~XWatch()
{
    XCloseDisplay(display_);
}

// Handles the events at hand before each call of `done`, and asks `done` once even when the
// deadline has already passed.
bool XWatch::wait_until(const std::function<bool()>& done, Clock::time_point deadline,
                        Clock::duration recheck)
{
    for (;;) {
        drain();
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // Sleeps until the connection has data, but no longer than `recheck`: a condition on
        // pixels changes without an event, and a request made in `done` may have moved events into
        // Xlib's queue, where ppoll does not see them. A nap of 1.5 s becomes 1 s and 500,000,000
        // ns.
        const auto nap = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::min<Clock::duration>(deadline - now, recheck));
        const timespec timeout{time_t(nap.count() / 1'000'000'000),
                               long(nap.count() % 1'000'000'000)};
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        ppoll(&connection, 1, &timeout, nullptr);
    }
}

// Both go together, since `latest_` holds indices into `shown_`. Indices that find() gave earlier
// are void after this, and the end of a window shown before is no longer recorded.
void XWatch::forget()
{
    shown_.clear();
    latest_.clear();
}

// Compares titles as they were read when each window was mapped. The index stays good until
// forget(), as entries are otherwise only appended.
std::optional<std::size_t> XWatch::find(const std::string& title, std::size_t from) const
{
    for (std::size_t i = from; i < shown_.size(); ++i) {
        if (shown_[i].title == title)
            return i;
    }
    return std::nullopt;
}

bool XWatch::shows_text(Window window, int x, int y, int width, int height, unsigned long ink,
                        unsigned long paper)
{
    XImage* image =
        XGetImage(display_, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // The server refuses the image when, for instance, the window is gone or not viewable; that
    // counts as not shown yet.
    if (!image)
        return false;
    bool inked = false;
    bool papered = false;
    for (int row = 0; row < height && !(inked && papered); ++row) {
        for (int column = 0; column < width; ++column) {
            // Keeps the 24 colour bits, as the byte above them may be set: 0xff121212 compares as
            // 0x121212.
            const unsigned long pixel = XGetPixel(image, column, row) & 0xffffff;
            inked = inked || pixel == ink;
            papered = papered || pixel == paper;
        }
    }
    XDestroyImage(image);
    return inked && papered;
}

void XWatch::point_at(Window window, int x, int y)
{
    int root_x = 0;
    int root_y = 0;
    Window child = None;
    XTranslateCoordinates(display_, window, root_, x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    XSync(display_, False);
}

void XWatch::park_pointer()
{
    const Screen* screen = DefaultScreenOfDisplay(display_);
    XTestFakeMotionEvent(display_, -1, screen->width - 1, screen->height - 1, CurrentTime);
    XSync(display_, False);
}

// The time is taken before the events are sent, so a latency counted from it includes their way to
// the server. Flushing sends them without waiting for an answer.
Clock::time_point XWatch::click()
{
    const auto pressed = Clock::now();
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    return pressed;
}

// Asks as a window manager would. With an empty event mask the message goes to the client that
// created the window, which decides itself whether to close.
void XWatch::request_close(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wm_protocols_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(wm_delete_window_);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XWatch::drain()
{
    // Handling asks the server for titles; events that arrive meanwhile are stamped as soon as
    // each answer is in, not after the rest of the batch.
    std::deque<std::pair<XEvent, Clock::time_point>> arrived;
    for (;;) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            arrived.emplace_back(event, Clock::now());
        }
        if (arrived.empty())
            return;
        // Handles one event, then returns to XPending: the round trips for a title may have
        // brought in more events, which get their time before the next one is handled.
        handle(arrived.front().first, arrived.front().second);
        arrived.pop_front();
    }
}

void XWatch::handle(const XEvent& event, Clock::time_point when)
{
    // A client withdrawing a window also sends a synthetic unmap, after the real one.
    if (event.xany.send_event)
        return;
    Window window = None;
    switch (event.type) {
    case CreateNotify:
        if (event.xcreatewindow.parent == root_)
            XSelectInput(display_, event.xcreatewindow.window, StructureNotifyMask);
        return;
    case MapNotify:
        window = event.xmap.window;
        // A second report finds the entry without an end and is dropped. A window mapped again
        // after an unmap has its end set, so it gets a new entry and `latest_` moves on to that.
        if (const auto known = latest_.find(window);
            known != latest_.end() && !shown_[known->second].gone)
            return; // reported twice: to the root window and to the window itself
        latest_[window] = shown_.size();
        shown_.push_back({window, title_of(window), when, std::nullopt});
        return;
    case UnmapNotify:
    case DestroyNotify:
        window = event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window;
        // The first end stands: a destroy after an unmap changes nothing, and a window never seen
        // mapped has no entry to end.
        if (const auto known = latest_.find(window);
            known != latest_.end() && !shown_[known->second].gone)
            shown_[known->second].gone = when;
        return;
    default:
        return;
    }
}

// Falls back to the older WM_NAME when _NET_WM_NAME is missing or empty. Each is a round trip to
// the server.
std::string XWatch::title_of(Window window)
{
    std::string title = text_property(display_, window, net_wm_name_);
    return title.empty() ? text_property(display_, window, XA_WM_NAME) : title;
}

} // namespace bench
