// SPDX-License-Identifier: MIT
// kwin-screen-record's options, and its output: one line per frame of 32-bit pixels, 0xAARRGGBB
// words, with the counts of the colours asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frame_counts {

struct Options {
    std::vector<std::uint32_t> colours; // 0xRRGGBB
    // Also counts the pixels whose green exceeds both red and blue by 16 or more: what a green
    // faded over a dark or grey ground leaves.
    bool green_tint = false;
};

// The options of `tool`: --colour RRGGBB [--colour RRGGBB]... [--green-tint]; a fault ends it.
Options parse(const std::string& tool, int argc, char** argv);

[[noreturn]] void die(const std::string& tool, const std::string& message);

// Prints and flushes "TIME_MS COUNT1 COUNT2 ... [TINT]" for one frame.
void print(const Options& options, double time_ms, const std::uint8_t* pixels, int width,
           int height, int stride);

} // namespace frame_counts
