// SPDX-License-Identifier: MIT
#include "check.h"

#include <cstdio>

namespace check {

// Throws, so the first expectation that does not hold ends the test's body.
void expect(bool holds, const std::string& what, const std::string& expected,
            const std::string& seen)
{
    if (!holds)
        throw Failure(what + ": expected " + expected + ", seen " + seen);
}

int run_test(const std::function<void()>& body)
{
    // Failure derives from std::exception, so it is caught here with the standard library's
    // errors; a thrown object of any other type passes through.
    try {
        body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "FAIL: %s\n", error.what());
        return 1;
    }
    return 0;
}

int run_test_of(int argc, char** argv, const std::function<void(const std::string& program)>& body)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        // Tells a wrong call apart from a failed test, which gives 1.
        return 2;
    }
    return run_test([&] { body(argv[1]); });
}

} // namespace check
