// SPDX-License-Identifier: MIT
#include "screen_tests.h"

#include <algorithm>
#include <cstdlib>

namespace x11 {

namespace {

// Fewer than a single glyph has in its full colour: any drawn text has more.
constexpr long text_pixels = 12;

long count(const image::Image& image, unsigned long rgb)
{
    return long(std::ranges::count(image.pixels, rgb));
}

int distance(unsigned long one, unsigned long other)
{
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(int((one >> shift) & 0xff) - int((other >> shift) & 0xff));
    return sum;
}

} // namespace

ScreenTests window_tests(unsigned long background, unsigned long text)
{
    return {
        .shown =
            [=](const image::Image& now, const image::Image& before) {
                return count(now, background) * 2 >= long(now.pixels.size()) &&
                       count(now, text) >= text_pixels && now.pixels != before.pixels;
            },
        .visible =
            [=](const image::Image& now, const image::Image& before) {
                if (before.pixels.size() != now.pixels.size())
                    return false;
                // Over a window of the same background only its text tells it is there.
                long nearer = 0;
                for (std::size_t i = 0; i < now.pixels.size(); ++i)
                    nearer += distance(now.pixels[i], background) <
                                  distance(before.pixels[i], background) ||
                              distance(now.pixels[i], text) < distance(before.pixels[i], text);
                return nearer * 100 >= long(now.pixels.size());
            },
    };
}

} // namespace x11
