// SPDX-License-Identifier: MIT
// The table of figures. Every producer prints raw figures, one record a line, its fields
// separated by tabs; print_table() alone turns them into the rows of the Markdown table:
//   sample  FIGURE UNIT DECIMALS VALUE...   measured values of FIGURE, from one line or many
//   summary FIGURE UNIT DECIMALS MEDIAN LEAST MOST COUNT
//                                           a run summarised by its producer; the runs of one
//                                           figure give the median of their medians, the least
//                                           and most of all and the count of all
//   goal    FIGURE TEXT TESTS               the goal shown beside FIGURE, met when every test of
//                                           TESTS holds: "STATISTIC OPERATOR NUMBER ...", of
//                                           median, least or most, and <, <=, >= or ==
//   ratio   FIGURE NUMERATOR DENOMINATOR    the ratio of the two figures' medians, as "2.5×"
//   resampled-ratio FIGURE NUMERATOR DENOMINATOR
//                                           the same with the range that holds 95 % of it when
//                                           their samples are drawn again with replacement
// A ratio's median, least and most are its value and that range. Rows come in the order each
// figure is first named.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace bench {

void print_samples(const std::string& figure, const std::string& unit, int decimals,
                   const std::vector<double>& samples);
void print_summary(const std::string& figure, const std::string& unit, int decimals, double median,
                   double least, double most, std::size_t count);
void print_goal(const std::string& figure, const std::string& text, const std::string& tests);
void print_ratio(const std::string& figure, const std::string& numerator,
                 const std::string& denominator);
void print_resampled_ratio(const std::string& figure, const std::string& numerator,
                           const std::string& denominator);

// Reads raw figures from `input` to its end and prints the table's rows.
void print_table(std::istream& input);

} // namespace bench
