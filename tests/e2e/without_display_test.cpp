// SPDX-License-Identifier: MIT
// The program where no display server answers: the toolkit gives up with its reason on standard
// error and status 1, no core dump, nothing on standard output and nothing left in the runtime
// directory. It needs no desktop, so it runs once.
//   without_display_test PROGRAM
#include "check.h"
#include "child_process.h"
#include "facts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

using check::expect;
using check::expect_equal;

struct Case {
    std::string name;
    // Set in the program's environment, after DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are
    // taken out of it.
    std::vector<std::pair<std::string, std::string>> set;
};

void run(const std::string& program)
{
    const process::TempDirectory temp_directory;
    const std::vector<Case> cases{
        {"no display at all", {}},
        {"a Wayland display that no compositor serves",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& tried = cases[index];
        const std::filesystem::path runtime =
            temp_directory.path() + "/runtime-" + std::to_string(index);
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            unsetenv(name);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        for (const auto& [name, value] : tried.set)
            setenv(name.c_str(), value.c_str(), 1);

        process::Child app({program}, temp_directory.path());
        const auto status = app.exit_status(facts::response_bound);
        expect(status == 1, tried.name, "status 1", process::describe(status));
        expect(app.errors().find("no Qt platform plugin could be initialized") != std::string::npos,
               tried.name + ", standard error", "the toolkit's reason", app.errors());
        expect_equal(app.output(), std::string(), tried.name + ", standard output");
        expect(std::filesystem::is_empty(runtime), tried.name + ", the runtime directory",
               "left empty", "something left in it");
        std::printf("ok: %s\n", tried.name.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return check::run_test_of(argc, argv, run);
}
