// SPDX-License-Identifier: MIT
#include "image.h"

#include <algorithm>

namespace image {

// Compares whole 0xRRGGBB values for equality, so a blended shade at an edge does not count, and
// builds each band while walking the rows downwards.
std::vector<Band> bands(const Image& image, unsigned long rgb)
{
    std::vector<Band> found;
    bool in_band = false;
    for (int y = 0; y < image.height; ++y) {
        int row_left = -1;
        int row_right = -1;
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) != rgb)
                continue;
            if (row_left < 0)
                row_left = x;
            row_right = x;
        }
        // Colour at x 5..9 in row 3 and 2..7 in row 4 gives one band {3, 4, 2, 9}; the first row
        // without it ends that band.
        if (row_left >= 0 && !in_band)
            found.push_back({y, y, row_left, row_right});
        else if (row_left >= 0)
            found.back() = {found.back().top, y, std::min(found.back().left, row_left),
                            std::max(found.back().right, row_right)};
        in_band = row_left >= 0;
    }
    return found;
}

bool shows(const Image& image, unsigned long rgb)
{
    return std::ranges::find(image.pixels, rgb) != image.pixels.end();
}

} // namespace image
