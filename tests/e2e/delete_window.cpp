// SPDX-License-Identifier: MIT
// delete_window ID...: asks each window to close, with the WM_DELETE_WINDOW message a window
// manager sends when the user clicks a window's close button. Sent straight to the program, it
// does not wait behind a window manager that is busy placing the windows of an overload.
// Windows that are gone already are skipped.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("delete_window: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_error);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    for (int i = 1; i < argc; ++i) {
        event.xclient.window = std::strtoul(argv[i], nullptr, 0);
        XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
