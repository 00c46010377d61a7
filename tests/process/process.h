// SPDX-License-Identifier: MIT
// The program under test, started as a child with its standard output and error in files.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace xkit {

class App {
public:
    // Starts `command` (the program, or a command that runs it in its own process, such as a
    // shell that execs it) with its output in files of `directory`, and `unset` left out of its
    // environment.
    App(const std::vector<std::string>& command, const std::string& directory,
        const std::vector<std::string>& unset = {});
    // Ends the program if it still runs.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status once the program has ended within `bound`; a death by a signal is 128 + its
    // number, as a shell gives it.
    std::optional<int> exit_status(std::chrono::milliseconds bound);
    std::string output() const;
    // What the program wrote on standard error, less the lines that the toolkit writes there of
    // its own accord (tests/facts/toolkit_messages.txt).
    std::string errors() const;

private:
    pid_t pid_;
    std::optional<int> status_;
    std::string output_path_;
    std::string errors_path_;
};

// "status N" or "still running".
std::string describe(std::optional<int> status);

// A directory of its own under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Lines of `text`; a last line without an end counts too.
int line_count(const std::string& text);

} // namespace xkit
