// SPDX-License-Identifier: MIT
#include "frame_counts.h"

#include <cstdio>
#include <cstdlib>

namespace frame_counts {

// Turns a recorder's arguments into the colours to look for, then reports each frame as one line
// of exact-match pixel counts. parse comes first and ends the process through die on a bad
// argument, so print gets at least one colour. Counts keep the order of the --colour options.
void die(const std::string& tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", tool.c_str(), message.c_str());
    std::exit(1);
}

Options parse(const std::string& tool, int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--green-tint") {
            options.green_tint = true;
        } else if (argument == "--colour" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long colour = std::strtoul(argv[++i], &end, 16);
            // strtoul stops at the first non-hexadecimal character, so leftovers, as in 12fg00,
            // are refused.
            if (*end != '\0' || colour > 0xffffff)
                die(tool, "not a colour RRGGBB: " + std::string(argv[i]));
            options.colours.push_back(std::uint32_t(colour));
        } else {
            // A --colour with no value after it lands here too.
            die(tool, "usage: " + tool + " --colour RRGGBB [--colour RRGGBB]... [--green-tint]");
        }
    }
    if (options.colours.empty())
        die(tool, "no colour to count");
    return options;
}

void print(const Options& options, double time_ms, const std::uint8_t* pixels, int width,
           int height, int stride)
{
    std::vector<long> counts(options.colours.size());
    long tint = 0;
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes and may include padding, so the row is found before the cast.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < width; ++x) {
            // Drops the top byte: 0xff00ff00 matches 00ff00.
            const std::uint32_t rgb = row[x] & 0xffffff;
            for (std::size_t i = 0; i < counts.size(); ++i)
                counts[i] += rgb == options.colours[i];
            const int red = int(rgb >> 16);
            const int green = int(rgb >> 8 & 0xff);
            const int blue = int(rgb & 0xff);
            // 0x203020 just counts: 48 against 32 + 16.
            tint += green >= red + 16 && green >= blue + 16;
        }
    }
    std::printf("%.3f", time_ms);
    for (const long count : counts)
        std::printf(" %ld", count);
    if (options.green_tint)
        std::printf(" %ld", tint);
    std::printf("\n");
    // Piped output would otherwise sit in stdio's buffer.
    std::fflush(stdout);
}

} // namespace frame_counts
