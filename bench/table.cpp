// SPDX-License-Identifier: MIT
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace bench {

// Reduces samples to a median, range and count, and prints such figures as Markdown table rows.
// Each row is flushed at once, so finished rows show while later figures are still being measured.
Summary summarise(std::vector<double> samples)
{
    if (samples.empty())
        throw std::runtime_error("a figure without samples");
    std::sort(samples.begin(), samples.end());
    // An even count has no middle sample, so the two around the middle are averaged: 1, 2, 4, 9
    // gives 3.
    const std::size_t half = samples.size() / 2;
    const double median =
        samples.size() % 2 ? samples[half] : (samples[half - 1] + samples[half]) / 2;
    return {median, samples.front(), samples.back(), samples.size()};
}

void print_row(const std::string& figure, const Summary& summary, const std::string& unit,
               int decimals, const std::string& goal, std::optional<bool> met)
{
    // The space belongs to the suffix, so a figure without a unit gets no stray blank.
    const std::string suffix = unit.empty() ? "" : " " + unit;
    std::printf("| %s | %.*f%s | %.*f – %.*f%s | %zu | %s | %s |\n", figure.c_str(), decimals,
                summary.median, suffix.c_str(), decimals, summary.min, decimals, summary.max,
                suffix.c_str(), summary.count, goal.c_str(), met ? (*met ? "yes" : "**no**") : "");
    std::fflush(stdout);
}

void print_ratio_row(const std::string& figure, double ratio, const std::string& goal, bool met)
{
    std::printf("| %s | %.1f× |  |  | %s | %s |\n", figure.c_str(), ratio, goal.c_str(),
                met ? "yes" : "**no**");
    std::fflush(stdout);
}

} // namespace bench
