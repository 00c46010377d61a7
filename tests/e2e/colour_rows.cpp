// SPDX-License-Identifier: MIT
// colour_rows WINDOW RRGGBB: where a window shows exactly this colour, read back from the X server.
// Prints one line "TOP BOTTOM LEFT RIGHT" per band of adjacent rows that hold the colour somewhere,
// from the top down: the rows the band spans and the leftmost and rightmost such pixel in it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The 8-bit value of the channel that `mask` selects in a true-colour pixel.
unsigned long channel(unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    return ((pixel & mask) >> shift) * 255 / (mask >> shift);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: colour_rows WINDOW RRGGBB\n", stderr);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const unsigned long wanted = std::strtoul(argv[2], nullptr, 16);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("colour_rows: cannot open the display\n", stderr);
        return 1;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        attributes.visual->c_class != TrueColor) {
        std::fputs("colour_rows: no true-colour window with this id\n", stderr);
        return 1;
    }
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fputs("colour_rows: the window cannot be read\n", stderr);
        return 1;
    }

    bool in_band = false;
    int top = 0;
    int left = 0;
    int right = 0;
    for (int y = 0; y <= image->height; ++y) {
        int row_left = -1;
        int row_right = -1;
        for (int x = 0; y < image->height && x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned long rgb = channel(pixel, image->red_mask) << 16 |
                                      channel(pixel, image->green_mask) << 8 |
                                      channel(pixel, image->blue_mask);
            if (rgb != wanted)
                continue;
            if (row_left < 0)
                row_left = x;
            row_right = x;
        }
        if (row_left >= 0 && !in_band) {
            in_band = true;
            top = y;
            left = row_left;
            right = row_right;
        } else if (row_left >= 0) {
            left = std::min(left, row_left);
            right = std::max(right, row_right);
        } else if (in_band) {
            in_band = false;
            std::printf("%d %d %d %d\n", top, y - 1, left, right);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
