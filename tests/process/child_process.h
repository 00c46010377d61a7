// SPDX-License-Identifier: MIT
// Child processes of a test: the program under test, with its standard output and error in files,
// and the tools that watch it or type for it, talked to through pipes.
#pragma once

#include <chrono>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace process {

class Child {
public:
    // Starts `command` (the program, or a command that runs it in its own process, such as a
    // shell that execs it) with its output in files of `directory`, and `unset` left out of its
    // environment. Killed if it still runs when this goes.
    Child(const std::vector<std::string>& command, const std::string& directory,
          const std::vector<std::string>& unset = {});
    // Starts `command` with pipes to its standard input and from its standard output; its standard
    // error is the test's. Its input closed and asked to end when this goes.
    explicit Child(const std::vector<std::string>& command);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status once the process has ended within `bound`; a death by a signal is 128 + its
    // number, as a shell gives it.
    std::optional<int> exit_status(std::chrono::milliseconds bound);
    // Closes its input, asks it to end and waits for it; a reader of its output then sees the end.
    void end();

    // Of a child with its output in files: what it wrote on standard output, and on standard error
    // less the lines that the toolkit writes there of its own accord
    // (tests/facts/toolkit_messages.txt).
    std::string output() const;
    std::string errors() const;

    // Of a child with pipes: a line to its input; the next line of its output without its end,
    // nothing once its output has ended; its output to the end.
    void write_line(const std::string& line);
    std::optional<std::string> read_line();
    std::string read_all();

private:
    void spawn(const std::vector<std::string>& command, posix_spawn_file_actions_t& files,
               const std::vector<std::string>& unset);
    void close_input();

    std::string command_;
    pid_t pid_ = -1;
    // The program under test is killed; a tool is asked to end, and may tell its last lines.
    int end_signal_;
    std::optional<int> status_;
    // With files.
    std::string output_path_;
    std::string errors_path_;
    // With pipes.
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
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

} // namespace process
