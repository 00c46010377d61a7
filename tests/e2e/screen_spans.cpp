// SPDX-License-Identifier: MIT
#include "screen_spans.h"

#include "check.h"

namespace driver {

namespace {

// The screen's times are whole milliseconds: a span can read one short.
constexpr long clock_step = 1;

} // namespace

// Each span is the closing time less the time first on the screen, in the order of `windows`; an
// empty list gives an empty result. Every window passed in must already have closed, since `gone`
// is read without a check.
std::vector<long> times_on_screen(const std::vector<WindowSeen>& windows, const std::string& what,
                                  std::optional<long> at_least)
{
    std::vector<long> spans;
    for (const WindowSeen& window : windows) {
        // One span is added per window, so the count so far plus one numbers this window from 1.
        const std::string which = what + " " + std::to_string(spans.size() + 1);
        // Comes before the subtraction, which needs `on_screen` to hold a value; in the message -1
        // stands for a time not recorded.
        check::expect(window.on_screen.has_value(), which, "on the screen",
                      "never seen there from its mapping at " +
                          std::to_string(window.mapped.value_or(-1)) + " ms to its closing at " +
                          std::to_string(window.gone.value_or(-1)) + " ms");
        spans.push_back(*window.gone - *window.on_screen);
        // With 250 wanted, a span of 249 passes and 248 fails.
        if (at_least)
            check::expect(spans.back() >= *at_least - clock_step, which,
                          "on the screen for " + std::to_string(*at_least) +
                              " ms or more before it closed",
                          std::to_string(spans.back()) + " ms (mapped at " +
                              std::to_string(window.mapped.value_or(-1)) + ", on the screen at " +
                              std::to_string(*window.on_screen) + ", closed at " +
                              std::to_string(*window.gone) + " ms)");
    }
    return spans;
}

} // namespace driver
