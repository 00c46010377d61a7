// SPDX-License-Identifier: MIT
// Figures as rows of a Markdown table: median, range and count of the samples, beside the goal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Summary {
    double median;
    double min;
    double max;
    std::size_t count;
};

Summary summarise(std::vector<double> samples);

// Prints "| figure | median | range | count | goal | met |"; an empty goal leaves the last two
// blank.
void print_row(const std::string& figure, const Summary& summary, const std::string& unit,
               int decimals, const std::string& goal = {}, std::optional<bool> met = std::nullopt);

// Prints the ratio of two medians, "| figure | 3.1× | | | goal | met |".
void print_ratio_row(const std::string& figure, double ratio, const std::string& goal, bool met);

} // namespace bench
