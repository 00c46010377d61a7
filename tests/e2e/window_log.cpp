// SPDX-License-Identifier: MIT
// Writes one line per change of a top-level window on the display, so a test can tell what the
// program showed even of a window that was on screen for a few milliseconds:
//   MS new ID            the window was created
//   MS show ID WxH TITLE the window was mapped, with its size and title at that moment
//   MS title ID TITLE    a mapped window was retitled
//   MS gone ID TITLE     the window was destroyed, shown or not, with its last title
// MS counts milliseconds from the start; "ready" comes first, once nothing can be missed. Windows
// without a title, such as the window manager's frames, are left out but for their "new" line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct Tracked {
    std::string title;
    bool shown = false;
};

// A window may be destroyed between its event and our question about it; that is no error here.
int ignore_error(Display*, XErrorEvent*)
{
    return 0;
}

std::string title_of(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const Atom name : {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME}) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 1024, False,
                               name == XA_WM_NAME ? AnyPropertyType : utf8, &type, &format, &count,
                               &left, &data) == Success &&
            data != nullptr) {
            std::string text(reinterpret_cast<const char*>(data), count);
            XFree(data);
            if (format == 8 && !text.empty())
                return text;
        }
    }
    return {};
}

class Log {
public:
    explicit Log(Display* display) : display_(display) {}

    void created(Window window)
    {
        XSelectInput(display_, window, StructureNotifyMask | PropertyChangeMask);
        windows_[window].title = title_of(display_, window);
        print("new", window, "");
        // The program may have mapped the window before it was watched.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) &&
            attributes.map_state != IsUnmapped)
            mapped(window);
    }

    void mapped(Window window)
    {
        const auto found = windows_.find(window);
        XWindowAttributes attributes;
        if (found == windows_.end() || found->second.shown ||
            !XGetWindowAttributes(display_, window, &attributes))
            return;
        found->second.shown = true;
        found->second.title = title_of(display_, window);
        if (found->second.title.empty())
            return;
        print("show", window,
              std::to_string(attributes.width) + 'x' + std::to_string(attributes.height) + ' ' +
                  found->second.title);
    }

    void renamed(Window window)
    {
        const auto found = windows_.find(window);
        if (found == windows_.end())
            return;
        std::string title = title_of(display_, window);
        if (title == found->second.title)
            return;
        found->second.title = title;
        if (found->second.shown)
            print("title", window, title);
    }

    void destroyed(Window window)
    {
        const auto found = windows_.find(window);
        if (found == windows_.end())
            return;
        if (!found->second.title.empty())
            print("gone", window, found->second.title);
        windows_.erase(found);
    }

private:
    void print(const char* what, Window window, const std::string& detail) const
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start_);
        std::printf("%lld %s 0x%lx %s\n", static_cast<long long>(elapsed.count()), what, window,
                    detail.c_str());
        std::fflush(stdout);
    }

    Display* display_;
    std::map<Window, Tracked> windows_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("window_log: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_error);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);

    Log log(display);
    const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case CreateNotify:
            // Menus and tooltips bypass the window manager and are not the program's windows.
            if (event.xcreatewindow.parent == DefaultRootWindow(display) &&
                !event.xcreatewindow.override_redirect)
                log.created(event.xcreatewindow.window);
            break;
        case MapNotify:
            if (event.xmap.event == event.xmap.window)
                log.mapped(event.xmap.window);
            break;
        case PropertyNotify:
            if (event.xproperty.atom == XA_WM_NAME || event.xproperty.atom == net_wm_name)
                log.renamed(event.xproperty.window);
            break;
        case DestroyNotify:
            if (event.xdestroywindow.event == event.xdestroywindow.window)
                log.destroyed(event.xdestroywindow.window);
            break;
        default:
            break;
        }
    }
}
