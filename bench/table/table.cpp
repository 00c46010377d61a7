// SPDX-License-Identifier: MIT
#include "table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <istream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

// Fields go out unescaped, and Table::read() splits the line at its tabs, so a tab or line break
// inside a name, unit or goal would change the field count. The first field is the record's kind
// and never empty, so an empty line string marks the start, where no tab is due.
void print_record(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "\t") + field;
    std::printf("%s\n", line.c_str());
    // Flushed record by record, so what is already measured reaches the reader even if the program
    // dies later.
    std::fflush(stdout);
}

// As short as reads back the same.
std::string number(double value)
{
    char digits[32];
    // to_chars writes no terminating zero, so the string is built from the two ends. 32 characters
    // hold the shortest form of any double.
    return {digits, std::to_chars(digits, digits + sizeof digits, value).ptr};
}

// Takes a copy because it sorts. An even count gives the mean of the middle two: 1, 2, 3, 4 gives
// 2.5. There must be at least one value, which the callers check first.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Also carries a ratio, with the quotient as median and its range as least and most, so that
// holds() can test either kind of figure.
struct Summary {
    double median;
    double least;
    double most;
    std::size_t count;
};

// Gathers what all records of one name said, in whatever order they came. An empty numerator marks
// a measured figure, a filled one a ratio.
struct Figure {
    std::string unit;
    int decimals = 0;
    std::vector<double> samples;
    std::vector<Summary> runs;
    // Of a ratio: the figures divided.
    std::string numerator;
    std::string denominator;
    bool resampled = false;
    std::string goal;
    std::string tests;
};

class Table {
public:
    void read(std::istream& input);
    void print() const;

private:
    Figure& named(const std::string& name);
    const Figure& known(const std::string& name) const;
    Summary summary(const Figure& figure) const;
    Summary ratio(const Figure& figure) const;

    // Sorted by name, hence order_ beside it, which keeps the order of the rows. named() fills
    // both together, so each name in order_ has its entry here.
    std::map<std::string, Figure> figures_;
    std::vector<std::string> order_;
};

Figure& Table::named(const std::string& name)
{
    const auto [found, added] = figures_.try_emplace(name);
    if (added)
        order_.push_back(name);
    return found->second;
}

// Unlike named(), never adds a figure: a ratio of a misspelt name throws instead of dividing by an
// empty entry.
const Figure& Table::known(const std::string& name) const
{
    const auto found = figures_.find(name);
    if (found == figures_.end())
        throw std::runtime_error("no figure \"" + name + "\"");
    return found->second;
}

void Table::read(std::istream& input)
{
    for (std::string line; std::getline(input, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        // An empty field between two tabs is kept, so a unit may be empty. One at the end of the
        // line is dropped: a goal with empty tests comes out as three fields and is refused below.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        const auto wrong = [&] { return std::runtime_error("not a raw figure: " + line); };
        if (fields.size() < 2)
            throw wrong();
        const std::string& kind = fields[0];
        Figure& figure = named(fields[1]);
        // A summary has exactly four values after its four leading fields. A sample may have none,
        // which leaves the figure without samples until another record brings some.
        if ((kind == "sample" && fields.size() >= 4) || (kind == "summary" && fields.size() == 8)) {
            figure.unit = fields[2];
            figure.decimals = std::stoi(fields[3]);
            std::vector<double> values;
            for (auto field = fields.begin() + 4; field != fields.end(); ++field)
                values.push_back(std::stod(*field));
            // Samples of several lines pile up in one list, while unit, decimals, goal and ratio
            // are overwritten by the latest record.
            if (kind == "sample")
                figure.samples.insert(figure.samples.end(), values.begin(), values.end());
            else
                figure.runs.push_back({values[0], values[1], values[2], std::size_t(values[3])});
        } else if (kind == "goal" && fields.size() == 4) {
            figure.goal = fields[2];
            figure.tests = fields[3];
        } else if ((kind == "ratio" || kind == "resampled-ratio") && fields.size() == 4) {
            figure.numerator = fields[2];
            figure.denominator = fields[3];
            figure.resampled = kind == "resampled-ratio";
        } else {
            throw wrong();
        }
    }
}

Summary Table::summary(const Figure& figure) const
{
    // Raw samples take precedence: if a figure has both kinds of record, its summarised runs are
    // not counted.
    if (!figure.samples.empty())
        return {
            median(figure.samples), *std::min_element(figure.samples.begin(), figure.samples.end()),
            *std::max_element(figure.samples.begin(), figure.samples.end()), figure.samples.size()};
    if (figure.runs.empty())
        throw std::runtime_error("a figure without samples");
    // Least and most start from the first run, since a start at 0 would stay the least of all
    // positive figures.
    Summary all{0, figure.runs.front().least, figure.runs.front().most, 0};
    std::vector<double> medians;
    for (const Summary& run : figure.runs) {
        medians.push_back(run.median);
        all.least = std::min(all.least, run.least);
        all.most = std::max(all.most, run.most);
        all.count += run.count;
    }
    // Each run weighs the same whatever its count: medians 4, 10 and 5 give 5.
    all.median = median(medians);
    return all;
}

// Needs raw samples on both sides. A figure known only from summary records throws, as there is
// nothing to draw from.
Summary Table::ratio(const Figure& figure) const
{
    const std::vector<double>& numerator = known(figure.numerator).samples;
    const std::vector<double>& denominator = known(figure.denominator).samples;
    if (numerator.empty() || denominator.empty())
        throw std::runtime_error("a ratio of figures without samples");
    const double value = median(numerator) / median(denominator);
    // Without resampling all three statistics are the quotient, so a test of any of them gives the
    // same answer.
    if (!figure.resampled)
        return {value, value, value, numerator.size()};
    // How far this many samples can be trusted.
    constexpr std::size_t resamples = 2000;
    std::mt19937 draws(11); // a fixed seed: the same samples give the same range
    const auto median_of_redrawn = [&](const std::vector<double>& samples) {
        // Both ends are included, hence the size less one; the check for empty samples above keeps
        // that from wrapping round.
        std::uniform_int_distribution<std::size_t> pick(0, samples.size() - 1);
        std::vector<double> redrawn(samples.size());
        std::generate(redrawn.begin(), redrawn.end(), [&] { return samples[pick(draws)]; });
        return median(std::move(redrawn));
    };
    std::vector<double> ratios(resamples);
    std::generate(ratios.begin(), ratios.end(),
                  [&] { return median_of_redrawn(numerator) / median_of_redrawn(denominator); });
    std::sort(ratios.begin(), ratios.end());
    // With 2000 sorted ratios, 2000 / 40 is 50, so these are entries 50 and 1949. That leaves 50
    // ratios, 2.5 %, outside at each end. The count is the numerator's alone.
    return {value, ratios[resamples / 40], ratios[resamples - 1 - resamples / 40],
            numerator.size()};
}

double statistic(const std::string& name, const Summary& summary)
{
    if (name == "median")
        return summary.median;
    if (name == "least")
        return summary.least;
    if (name == "most")
        return summary.most;
    throw std::runtime_error("no statistic " + name);
}

bool compares(double value, const std::string& comparison, double bound)
{
    if (comparison == "<")
        return value < bound;
    if (comparison == "<=")
        return value <= bound;
    if (comparison == ">=")
        return value >= bound;
    if (comparison == "==")
        return value == bound;
    throw std::runtime_error("no comparison " + comparison);
}

// Reads the tests three words at a time, and the first that fails decides: "median <= 3 most < 5"
// needs both. Values are compared unrounded, so a ratio of 3.004 fails "median <= 3" though its
// row shows 3.00.
bool holds(const std::string& tests, const Summary& summary)
{
    std::istringstream words(tests);
    for (std::string name, comparison; words >> name >> comparison;) {
        double bound = 0;
        if (!(words >> bound))
            throw std::runtime_error("a test without a number: " + tests);
        if (!compares(statistic(name, summary), comparison, bound))
            return false;
    }
    return true;
}

// The values pass through C varargs, so strings must come as c_str(). Text beyond 255 bytes is cut
// off.
std::string formatted(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

void Table::print() const
{
    for (const std::string& name : order_) {
        const Figure& figure = figures_.at(name);
        std::string median;
        std::string range;
        std::string count;
        Summary summary{};
        if (figure.numerator.empty()) {
            // The local variable hides the method of the same name, hence this->.
            summary = this->summary(figure);
            const std::string unit = figure.unit.empty() ? "" : " " + figure.unit;
            const int decimals = figure.decimals;
            median = formatted("%.*f%s", decimals, summary.median, unit.c_str());
            range = formatted("%.*f – %.*f%s", decimals, summary.least, decimals, summary.most,
                              unit.c_str());
            count = std::to_string(summary.count);
        } else if (figure.resampled) {
            summary = ratio(figure);
            median = formatted("%.2f", summary.median);
            range = formatted("%.2f – %.2f (95 %%)", summary.least, summary.most);
            count = std::to_string(summary.count);
        } else {
            // Range and count stay blank for a plain ratio.
            summary = ratio(figure);
            median = formatted("%.1f×", summary.median);
        }
        const std::string met =
            figure.goal.empty() ? "" : (holds(figure.tests, summary) ? "yes" : "**no**");
        std::printf("| %s | %s | %s | %s | %s | %s |\n", name.c_str(), median.c_str(),
                    range.c_str(), count.c_str(), figure.goal.c_str(), met.c_str());
    }
}

} // namespace

// The decimals only set how the table shows the figure; the samples themselves are written in
// full, so medians and tests lose nothing to rounding.
void print_samples(const std::string& figure, const std::string& unit, int decimals,
                   const std::vector<double>& samples)
{
    std::vector<std::string> fields = {"sample", figure, unit, std::to_string(decimals)};
    for (const double sample : samples)
        fields.push_back(number(sample));
    print_record(fields);
}

// The order of the last four values is what Table::read() relies on, as it picks them by position.
void print_summary(const std::string& figure, const std::string& unit, int decimals, double median,
                   double least, double most, std::size_t count)
{
    print_record({"summary", figure, unit, std::to_string(decimals), number(median), number(least),
                  number(most), std::to_string(count)});
}

void print_goal(const std::string& figure, const std::string& text, const std::string& tests)
{
    print_record({"goal", figure, text, tests});
}

void print_ratio(const std::string& figure, const std::string& numerator,
                 const std::string& denominator)
{
    print_record({"ratio", figure, numerator, denominator});
}

// Both names must match, to the letter, figures that have samples. Their records may come before
// or after this one.
void print_resampled_ratio(const std::string& figure, const std::string& numerator,
                           const std::string& denominator)
{
    print_record({"resampled-ratio", figure, numerator, denominator});
}

// Everything is read before the first row is printed, so a ratio or goal may precede its samples,
// and a malformed line throws before any output.
void print_table(std::istream& input)
{
    Table table;
    table.read(input);
    table.print();
}

} // namespace bench
