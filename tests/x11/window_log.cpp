// SPDX-License-Identifier: MIT
#include "window_log.h"

#include <X11/Xatom.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <ranges>
#include <stdexcept>

namespace x11 {

namespace {

// Core protocol numbers of the requests and events read here.
constexpr unsigned char create_window = 1;
constexpr unsigned char destroy_window = 4;
constexpr unsigned char map_window = 8;
constexpr unsigned char change_property = 18;
constexpr unsigned char button_press = 4;
constexpr unsigned char destroy_notify = 17;
constexpr unsigned char unmap_notify = 18;
constexpr unsigned char map_notify = 19;
constexpr unsigned char configure_notify = 22;
constexpr unsigned char replace_mode = 0;

// A change to the server takes milliseconds; this long without one means the server is stuck.
constexpr std::chrono::seconds catch_up_bound{60};

template <typename T> T field(const unsigned char* data, std::size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

Window window_at(const unsigned char* data, std::size_t offset)
{
    return field<std::uint32_t>(data, offset);
}

} // namespace

WindowLog::WindowLog() : control_(XOpenDisplay(nullptr)), data_(XOpenDisplay(nullptr))
{
    int major = 0;
    int minor = 0;
    if (control_ == nullptr || data_ == nullptr)
        throw std::runtime_error("cannot open the display named by DISPLAY");
    if (!XRecordQueryVersion(control_, &major, &minor))
        throw std::runtime_error("the X server has no RECORD extension");
    root_ = DefaultRootWindow(control_);
    net_wm_name_ = XInternAtom(control_, "_NET_WM_NAME", False);
    mutter_frame_for_ = XInternAtom(control_, "_MUTTER_FRAME_FOR", False);
    mark_ = XInternAtom(control_, "_XKIT_MARK", False);

    XRecordRange* ranges[3] = {XRecordAllocRange(), XRecordAllocRange(), XRecordAllocRange()};
    ranges[0]->core_requests = {create_window, create_window};
    ranges[0]->delivered_events = {destroy_notify, configure_notify};
    ranges[0]->device_events = {button_press, button_press};
    ranges[1]->core_requests = {destroy_window, map_window};
    ranges[2]->core_requests = {change_property, change_property};
    XRecordClientSpec clients = XRecordAllClients;
    // Each request stamped as it is recorded: without its own stamp a request bears the time of
    // the first one recorded with it, which a busy server may have read milliseconds before.
    context_ = XRecordCreateContext(control_, XRecordFromServerTime | XRecordFromClientTime,
                                    &clients, 1, ranges, 3);
    for (XRecordRange* range : ranges)
        XFree(range);
    // Events are recorded as they are delivered: asked for on the root window, every top-level
    // window's are, whether its own client asks for them or not.
    XSelectInput(control_, root_, SubstructureNotifyMask);
    XSync(control_, False);
    if (!XRecordEnableContextAsync(data_, context_, receive, reinterpret_cast<XPointer>(this)))
        throw std::runtime_error("cannot record the display");
    catch_up();
}

WindowLog::~WindowLog()
{
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    // The data connection waits for the end of the record before it takes anything else.
    const auto deadline = std::chrono::steady_clock::now() + catch_up_bound;
    while (!ended_ && std::chrono::steady_clock::now() < deadline)
        take_in(100);
    XRecordFreeContext(control_, context_);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
}

Time WindowLog::catch_up()
{
    // A mark of our own goes through the server like any request: once it comes back on the
    // record, so has everything the server handled before it.
    const long mark = ++marks_sent_;
    XChangeProperty(control_, root_, mark_, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&mark), 1);
    // The server sends what it recorded when it sends anything: the round trip's reply, at least.
    // The root window's events, asked for only so that they are recorded, are dropped.
    XSync(control_, True);
    const auto deadline = std::chrono::steady_clock::now() + catch_up_bound;
    while (marks_seen_ < mark) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("the X server did not answer for a minute");
        take_in(100);
    }
    return now_;
}

void WindowLog::take_in(int span_ms)
{
    pollfd connection{ConnectionNumber(data_), POLLIN, 0};
    if (poll(&connection, 1, span_ms) > 0)
        XRecordProcessReplies(data_);
}

std::vector<const LoggedWindow*> WindowLog::titled(const std::string& title) const
{
    std::vector<const LoggedWindow*> found;
    for (const LoggedWindow& top : tops_)
        if (top.title == title)
            found.push_back(&top);
    return found;
}

const LoggedWindow* WindowLog::find(Window window) const
{
    const auto found = std::ranges::find(std::views::reverse(tops_), window, &LoggedWindow::window);
    return found == std::views::reverse(tops_).end() ? nullptr : &*found;
}

LoggedWindow* WindowLog::latest(Window window)
{
    return const_cast<LoggedWindow*>(find(window));
}

void WindowLog::receive(XPointer closure, XRecordInterceptData* datum)
{
    reinterpret_cast<WindowLog*>(closure)->handle(*datum);
    XRecordFreeData(datum);
}

void WindowLog::handle(const XRecordInterceptData& datum)
{
    if (datum.category == XRecordFromClient)
        request(datum.server_time, datum.data);
    else if (datum.category == XRecordFromServer)
        event(datum.server_time, datum.data);
    else if (datum.category == XRecordEndOfData)
        ended_ = true;
}

void WindowLog::request(Time time, const unsigned char* data)
{
    if (data[0] == create_window && window_at(data, 8) == root_) {
        LoggedWindow& top = tops_.emplace_back();
        top.window = window_at(data, 4);
        top.width = field<std::uint16_t>(data, 16);
        top.height = field<std::uint16_t>(data, 18);
        top.created = time;
        note(time, Change::created, top);
    } else if (data[0] == destroy_window) {
        if (LoggedWindow* top = latest(window_at(data, 4)); top != nullptr && !top->gone) {
            top->gone = true;
            top->on_screen = false;
            top->destroyed = time;
            note(time, Change::destroyed, *top);
        }
    } else if (data[0] == map_window) {
        // The client's own request; the window manager's, for a window it manages, comes later.
        if (LoggedWindow* top = latest(window_at(data, 4)); top != nullptr && !top->asked_to_map) {
            top->asked_to_map = time;
            note(time, Change::asked_to_map, *top);
        }
    } else if (data[0] == change_property) {
        const Window window = window_at(data, 4);
        const Atom property = field<std::uint32_t>(data, 8);
        if (window == root_ && property == mark_) {
            marks_seen_ = field<std::int32_t>(data, 24);
            now_ = time;
            return;
        }
        LoggedWindow* top = latest(window);
        if (top == nullptr || top->gone)
            return;
        // mutter 44 and later draw each frame in a client of their own, which titles the frame as
        // the window inside: a frame bears no title here, so that no one takes it for that window.
        if (property == mutter_frame_for_) {
            top->frame = true;
            top->title.clear();
            return;
        }
        if (top->frame || data[1] != replace_mode || data[16] != 8 ||
            (property != XA_WM_NAME && property != net_wm_name_))
            return;
        std::string title(reinterpret_cast<const char*>(data + 24), field<std::uint32_t>(data, 20));
        if (title == top->title)
            return;
        top->title = std::move(title);
        note(time, Change::titled, *top);
    }
}

void WindowLog::event(Time time, const unsigned char* data)
{
    const unsigned char type = data[0] & 0x7f;
    if (type == button_press) {
        records_.push_back({time, Change::clicked, None, {}, 0, 0});
        return;
    }
    // The same event comes once to each client that listens for it; the first one counts.
    LoggedWindow* top = latest(window_at(data, 8));
    if (top == nullptr || top->gone)
        return;
    if (type == map_notify && !top->on_screen) {
        top->on_screen = true;
        if (!top->mapped)
            top->mapped = time;
        note(time, Change::mapped, *top);
    } else if (type == unmap_notify && top->on_screen) {
        top->on_screen = false;
        if (!top->unmapped)
            top->unmapped = time;
        note(time, Change::unmapped, *top);
    } else if (type == destroy_notify) {
        top->gone = true;
        top->on_screen = false;
        top->destroyed = time;
        note(time, Change::destroyed, *top);
    } else if (type == configure_notify) {
        const int width = field<std::uint16_t>(data, 20);
        const int height = field<std::uint16_t>(data, 22);
        if (width == top->width && height == top->height)
            return;
        top->width = width;
        top->height = height;
        note(time, Change::resized, *top);
    }
}

void WindowLog::note(Time time, Change change, LoggedWindow& top)
{
    records_.push_back({time, change, top.window, top.title, top.width, top.height});
}

} // namespace x11
