// SPDX-License-Identifier: MIT
// The reference floor for start-up figures: the least an X11 client does to show a window of the
// main window's title, size and colour with the heading as the program draws it, "Arial" bold
// 18 pt found through fontconfig and drawn antialiased with Xft.
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <cstring>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const int screen = DefaultScreen(display);
    constexpr int width = 500;
    // Pixel values are 0xRRGGBB on the bench's 24-bit TrueColor screen.
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, 350, 0, 0, 0x121212);
    XStoreName(display, window, "Password Generator");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);

    XftFont* font = XftFontOpenName(display, screen, "Arial:bold:size=18:antialias=true");
    if (!font)
        return 1;
    XftDraw* draw = XftDrawCreate(display, window, DefaultVisual(display, screen),
                                  DefaultColormap(display, screen));
    const XRenderColor white{0xffff, 0xffff, 0xffff, 0xffff};
    XftColor colour;
    XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen),
                       &white, &colour);
    const char text[] = "Password Generator";
    const auto bytes = reinterpret_cast<const FcChar8*>(text);
    const int length = int(std::strlen(text));
    XGlyphInfo extents;
    XftTextExtentsUtf8(display, font, bytes, length, &extents);
    // Centred, its line 20 pixels below the top edge as the program's heading is.
    const int x = (width - extents.xOff) / 2;
    const int baseline = 20 + font->ascent;

    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0)
            XftDrawStringUtf8(draw, &colour, font, x, baseline, bytes, length);
    }
}
