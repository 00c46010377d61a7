// SPDX-License-Identifier: MIT
// Writes one line per change of a top-level window on the display, so that a test can tell what
// the program showed, even of a window that was on screen for a few milliseconds:
//   MS new ID            the window was created
//   MS show ID WxH TITLE the window was mapped, with its size and title at that moment
//   MS title ID TITLE    a shown window was retitled
//   MS hide ID TITLE     a shown window was unmapped
//   MS gone ID TITLE     the window was destroyed, shown or not, with its last title
// MS is the X server's time of the change. "ready" comes first, once nothing can be missed.
// Windows without a title, such as the window manager's frames, are left out but for "new".
//
// The RECORD extension has the server copy the requests and events of every client as it handles
// them: nothing is lost, and the times are right, however late this process reads them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Core protocol numbers of the requests and events read here.
constexpr unsigned char create_window = 1;
constexpr unsigned char destroy_window = 4;
constexpr unsigned char change_property = 18;
constexpr unsigned char destroy_notify = 17;
constexpr unsigned char unmap_notify = 18;
constexpr unsigned char map_notify = 19;
constexpr unsigned char configure_notify = 22;

template <typename T> T field(const unsigned char* data, std::size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

struct Tracked {
    int width = 0;
    int height = 0;
    std::string title;
    bool shown = false;
};

class Log {
public:
    Log(Window root, Atom net_wm_name) : root_(root), net_wm_name_(net_wm_name) {}

    void handle(const XRecordInterceptData& datum) {
        const unsigned char* data = datum.data;
        const Time time = datum.server_time;
        switch (datum.category) {
        case XRecordStartOfData:
            std::puts("ready");
            std::fflush(stdout);
            break;
        case XRecordFromClient:
            if (data[0] == create_window && field<std::uint32_t>(data, 8) == root_)
                created(time, field<std::uint32_t>(data, 4), field<std::uint16_t>(data, 16),
                        field<std::uint16_t>(data, 18));
            else if (data[0] == destroy_window)
                destroyed(time, field<std::uint32_t>(data, 4));
            else if (data[0] == change_property)
                property(time, data);
            break;
        case XRecordFromServer: {
            // The same event comes once to each client that listens: to the window's own and to
            // the window manager's; the first one counts.
            const Window window = field<std::uint32_t>(data, 8);
            const unsigned char type = data[0] & 0x7f;
            if (type == map_notify)
                mapped(time, window);
            else if (type == unmap_notify)
                unmapped(time, window);
            else if (type == destroy_notify)
                destroyed(time, window);
            else if (type == configure_notify)
                resized(window, field<std::uint16_t>(data, 20), field<std::uint16_t>(data, 22));
            break;
        }
        default:
            break;
        }
    }

private:
    void created(Time time, Window window, int width, int height) {
        windows_[window] = {width, height, {}, false};
        print(time, "new", window, "");
    }

    void property(Time time, const unsigned char* data) {
        const auto found = windows_.find(field<std::uint32_t>(data, 4));
        const Atom name = field<std::uint32_t>(data, 8);
        if (found == windows_.end() || (name != XA_WM_NAME && name != net_wm_name_) ||
            data[16] != 8)
            return;
        std::string title(reinterpret_cast<const char*>(data + 24), field<std::uint32_t>(data, 20));
        if (title == found->second.title)
            return;
        found->second.title = title;
        if (found->second.shown)
            print(time, "title", found->first, title);
    }

    void resized(Window window, int width, int height) {
        const auto found = windows_.find(window);
        if (found == windows_.end())
            return;
        found->second.width = width;
        found->second.height = height;
    }

    void mapped(Time time, Window window) {
        const auto found = windows_.find(window);
        if (found == windows_.end() || found->second.shown)
            return;
        Tracked& tracked = found->second;
        tracked.shown = true;
        if (!tracked.title.empty())
            print(time, "show", window,
                  std::to_string(tracked.width) + 'x' + std::to_string(tracked.height) + ' ' +
                      tracked.title);
    }

    void unmapped(Time time, Window window) {
        const auto found = windows_.find(window);
        if (found == windows_.end() || !found->second.shown)
            return;
        found->second.shown = false;
        if (!found->second.title.empty())
            print(time, "hide", window, found->second.title);
    }

    void destroyed(Time time, Window window) {
        const auto found = windows_.find(window);
        if (found == windows_.end())
            return;
        if (!found->second.title.empty())
            print(time, "gone", window, found->second.title);
        windows_.erase(found);
    }

    static void print(Time time, const char* what, Window window, const std::string& detail) {
        std::printf("%lu %s 0x%lx %s\n", time, what, window, detail.c_str());
        std::fflush(stdout);
    }

    const Window root_;
    const Atom net_wm_name_;
    std::map<Window, Tracked> windows_;
};

void on_datum(XPointer closure, XRecordInterceptData* datum) {
    reinterpret_cast<Log*>(closure)->handle(*datum);
    XRecordFreeData(datum);
}

} // namespace

int main() {
    // RECORD wants one connection for its control and one that only receives the data.
    Display* control = XOpenDisplay(nullptr);
    Display* data = XOpenDisplay(nullptr);
    int major = 0;
    int minor = 0;
    if (control == nullptr || data == nullptr || !XRecordQueryVersion(control, &major, &minor)) {
        std::fputs("window_log: no display with the RECORD extension\n", stderr);
        return 1;
    }

    XRecordRange* range = XRecordAllocRange();
    range->core_requests = {create_window, change_property};
    range->delivered_events = {destroy_notify, configure_notify};
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context =
        XRecordCreateContext(control, XRecordFromServerTime, &clients, 1, &range, 1);
    XFree(range);
    XSync(control, False);

    Log log(DefaultRootWindow(control), XInternAtom(control, "_NET_WM_NAME", False));
    if (!XRecordEnableContext(data, context, on_datum, reinterpret_cast<XPointer>(&log))) {
        std::fputs("window_log: cannot record\n", stderr);
        return 1;
    }
    return 0;
}
