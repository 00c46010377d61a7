// SPDX-License-Identifier: MIT
// Images of what a window or the screen shows, as 0xRRGGBB values, and where a colour lies in
// one: whatever the display that gave them.
#pragma once

#include <cstddef>
#include <vector>

namespace image {

// Rows `top` to `bottom` hold a colour somewhere, `left` to `right` at the outermost.
struct Band {
    int top;
    int bottom;
    int left;
    int right;
    bool operator==(const Band&) const = default;
};

// What a window shows in an area: 0xRRGGBB values, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
    unsigned long at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// Where `image` shows exactly the colour 0xRRGGBB, top band first.
std::vector<Band> bands(const Image& image, unsigned long rgb);
// Whether `image` shows the colour anywhere.
bool shows(const Image& image, unsigned long rgb);

} // namespace image
