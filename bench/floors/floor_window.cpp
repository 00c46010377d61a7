// SPDX-License-Identifier: MIT
// The floor for start-up figures: the least an X11 client does to show a window of the main
// window's title, size and colours with one line of text where the heading goes.
#include <X11/Xlib.h>
#include <cstring>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const int screen = DefaultScreen(display);
    // Pixel values are 0xRRGGBB on the bench's 24-bit TrueColor screen.
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 500, 350, 0, 0, 0x121212);
    XStoreName(display, window, "Password Generator");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 0xffffff);

    const char text[] = "Password Generator";
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0)
            XDrawString(display, window, gc, 196, 40, text, int(std::strlen(text)));
    }
}
