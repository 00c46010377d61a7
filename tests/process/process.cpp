// SPDX-License-Identifier: MIT
#include "app.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a program with its standard output and error in two files and reads them back. The
// constructor starts it, and the destructor kills it if it still runs. Both running() and the
// destructor rest on exit_status(), which collects the process once and keeps the result in
// status_. The files are read afresh at each call, so a test can look at them while the program is
// still writing.
extern char** environ;

namespace xkit {

namespace {

std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The lines of TOOLKIT_MESSAGES, less its comments.
std::set<std::string> toolkit_messages()
{
    std::set<std::string> messages;
    std::ifstream file(TOOLKIT_MESSAGES);
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && !line.starts_with('#'))
            messages.insert(line);
    return messages;
}

} // namespace

App::App(const std::vector<std::string>& command, const std::string& directory,
         const std::vector<std::string>& unset)
    : output_path_(directory + "/stdout"), errors_path_(directory + "/stderr")
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // O_TRUNC empties what an earlier program left in the same directory; both files are for the
    // owner alone.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp() finds the end of the arguments, as of the environment below, by a null
    // pointer.
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::ranges::none_of(unset, [&](const std::string& name) {
                // Matches the name with its '=', so a variable whose name merely begins with an
                // unset one is passed on.
                return std::strncmp(*variable, (name + '=').c_str(), name.size() + 1) == 0;
            }))
            environment.push_back(*variable);
    environment.push_back(nullptr);
    const int failed =
        posix_spawnp(&pid_, arguments[0], &files, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0)
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failed));
}

App::~App()
{
    // running() collects a program that has already ended, so the signal goes only to a process
    // not yet waited for, whose number cannot have been reused.
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool App::running()
{
    return !exit_status(std::chrono::milliseconds(0));
}

std::optional<int> App::exit_status(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Once status_ is set, later calls return it at once; a second waitpid() for the same process
    // would fail. Otherwise it tries every 10 ms, and at least once even with a bound of 0.
    while (!status_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::string App::output() const
{
    return contents(output_path_);
}

std::string App::errors() const
{
    static const std::set<std::string> toolkit = toolkit_messages();
    std::istringstream written(contents(errors_path_));
    std::string errors;
    for (std::string line; std::getline(written, line);)
        if (!toolkit.contains(line))
            errors += written.eof() ? line : line + '\n';
    return errors;
}

std::string describe(std::optional<int> status)
{
    return status ? "status " + std::to_string(*status) : "still running";
}

TempDirectory::TempDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/xkit.XXXXXX";
    // The X's are replaced in the string itself, which is why it cannot be const.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a directory in " + pattern);
    path_ = pattern;
}

TempDirectory::~TempDirectory()
{
    std::filesystem::remove_all(path_);
}

int line_count(const std::string& text)
{
    // The comparison adds 1 for a last line without an end: "x\ny\nz" gives 2 + 1 = 3.
    return int(std::ranges::count(text, '\n')) + (!text.empty() && text.back() != '\n');
}

} // namespace xkit
