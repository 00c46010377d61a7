// SPDX-License-Identifier: MIT
// Checks that say what was expected and what was seen.
#pragma once

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace check {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fails with "WHAT: expected EXPECTED, seen SEEN" unless `holds`.
void expect(bool holds, const std::string& what, const std::string& expected,
            const std::string& seen);

template <typename T> void expect_equal(const T& seen, const T& expected, const std::string& what)
{
    std::ostringstream seen_text;
    std::ostringstream expected_text;
    seen_text << seen;
    expected_text << expected;
    expect(seen == expected, what, expected_text.str(), seen_text.str());
}

// Runs a test's body: 0 when it passes, 1 with "FAIL: reason" on standard error when not.
int run_test(const std::function<void()>& body);
// The same for a test whose one argument is the program to test: `main` of such a test.
int run_test_of(int argc, char** argv, const std::function<void(const std::string& program)>& body);

} // namespace check
