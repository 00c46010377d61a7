// SPDX-License-Identifier: MIT
// The real program on a real X server without a usable standard output: an overload writes its
// line to nowhere, and the program goes on as if nothing were amiss.
//   standard_output_test PROGRAM
#include "check.h"
#include "presses.h"

#include <cstdio>

namespace {

using namespace e2e;

void run(const std::string& program_path)
{
    // A name, then how standard output is handed over. A pipe whose reader has gone answers a
    // write with SIGPIPE; a closed descriptor 1 would go to the next file the program opens.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"closed", R"(exec "$0" >&-)"},
        {"a pipe nobody reads any more", R"(exec "$0" > >(:))"},
    };
    for (const auto& [name, redirect] : cases) {
        const Scratch scratch;
        Desk desk;
        Program program(desk, {"bash", "-c", redirect, program_path}, scratch.path());
        Presses presses(program);
        presses.press_until_overload();
        expect(program.app().running(), "stdout " + name + ", after the overload",
               "the program running", "it ended");
        program.expect_quit("stdout " + name);
        std::printf("ok: stdout %s (%d presses)\n", name.c_str(), presses.presses());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return run_test_of(argc, argv, run);
}
