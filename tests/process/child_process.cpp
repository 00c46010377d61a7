// SPDX-License-Identifier: MIT
#include "child_process.h"

#include "check.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts child processes with posix_spawnp() and follows each to its end. Both constructors
// prepare the file actions and hand them to spawn(), which builds the arguments and environment.
// exit_status() polls and end() blocks, but both keep the collected status in status_, after which
// pid_ is neither waited for nor signalled again. Output in files is read afresh at each call,
// while output through a pipe passes through pending_, which read_line() and read_all() share.
extern char** environ;

namespace process {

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

// The files are emptied at each start, so a second child given the same directory wipes what the
// first one wrote.
Child::Child(const std::vector<std::string>& command, const std::string& directory,
             const std::vector<std::string>& unset)
    : end_signal_(SIGKILL), output_path_(directory + "/stdout"), errors_path_(directory + "/stderr")
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    spawn(command, files, unset);
}

Child::Child(const std::vector<std::string>& command) : end_signal_(SIGTERM)
{
    int to_child[2];
    int from_child[2];
    // Close-on-exec keeps these ends out of other children started later: a stray copy of a write
    // end would hide the end of the stream from its reader. The dup2 actions below give this child
    // copies without the flag.
    if (pipe2(to_child, O_CLOEXEC) != 0)
        throw check::Failure("cannot make pipes for " + command.front());
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        ::close(to_child[0]);
        ::close(to_child[1]);
        throw check::Failure("cannot make pipes for " + command.front());
    }
    input_ = to_child[1];
    output_ = from_child[0];
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, from_child[1], STDOUT_FILENO);
    // A constructor that throws gets no destructor call, so all four ends are closed by hand.
    // After a good start only the child's two go; if the parent kept the output's write end,
    // read() would never report the end.
    try {
        spawn(command, files, {});
    } catch (...) {
        for (const int end : {to_child[0], from_child[1], input_, output_})
            ::close(end);
        throw;
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
}

// Destroys `files` after the attempt, whether the start worked or not, so the constructors must
// not. The argument pointers borrow from `command`, which has to outlive the call.
void Child::spawn(const std::vector<std::string>& command, posix_spawn_file_actions_t& files,
                  const std::vector<std::string>& unset)
{
    command_ = command.front();
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::ranges::none_of(unset, [&](const std::string& name) {
                // The '=' is compared too: leaving out HOME checks the 5 characters "HOME=", so
                // HOMEPAGE=x stays.
                return std::strncmp(*variable, (name + '=').c_str(), name.size() + 1) == 0;
            }))
            environment.push_back(*variable);
    environment.push_back(nullptr);
    const int failed =
        posix_spawnp(&pid_, arguments[0], &files, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&files);
    // posix_spawnp() returns the error number itself, hence strerror(failed) and not errno.
    if (failed != 0)
        throw check::Failure("cannot start " + command_ + ": " + std::strerror(failed));
}

Child::~Child()
{
    // The reading end stays open until the child has ended, so its last lines do not meet a closed
    // pipe.
    end();
    if (output_ >= 0)
        ::close(output_);
}

bool Child::running()
{
    return !exit_status(std::chrono::milliseconds(0));
}

std::optional<int> Child::exit_status(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // waitpid() comes before the look at the clock, so the bound of 0 that running() passes still
    // gets one try. A child killed by SIGKILL gives 128 + 9 = 137.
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

void Child::end()
{
    // Closing the input first lets a tool that reads to the end of its input finish. With status_
    // set the process is already collected and its number may belong to another, so no signal is
    // sent.
    close_input();
    if (status_)
        return;
    kill(pid_, end_signal_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Child::close_input()
{
    if (input_ >= 0)
        ::close(input_);
    // -1 marks it closed: end() may run again from the destructor, when the old number could
    // already name another descriptor.
    input_ = -1;
}

std::string Child::output() const
{
    return contents(output_path_);
}

std::string Child::errors() const
{
    // Read once per test process, at the first call. Only whole lines that match exactly are
    // dropped.
    static const std::set<std::string> toolkit = toolkit_messages();
    std::istringstream written(contents(errors_path_));
    std::string errors;
    for (std::string line; std::getline(written, line);)
        if (!toolkit.contains(line))
            errors += written.eof() ? line : line + '\n';
    return errors;
}

void Child::write_line(const std::string& line)
{
    const std::string text = line + '\n';
    // A pipe may take only part of the text, so the loop goes on from what was written.
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t wrote = ::write(input_, text.data() + written, text.size() - written);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            throw check::Failure("cannot write to " + command_ + ": " + std::strerror(errno));
        written += std::size_t(wrote);
    }
}

std::optional<std::string> Child::read_line()
{
    for (;;) {
        // With "ab\ncd" pending this returns "ab" and keeps "cd", which waits for its own '\n'.
        // One read may bring several lines, and later calls take them from here without reading.
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[4096];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, std::size_t(got));
    }
}

std::string Child::read_all()
{
    // Begins with what read_line() had read but not returned; a moved-from string has no promised
    // content, hence the clear().
    std::string text = std::move(pending_);
    pending_.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, std::size_t(got));
    }
}

std::string describe(std::optional<int> status)
{
    return status ? "status " + std::to_string(*status) : "still running";
}

TempDirectory::TempDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/test.XXXXXX";
    // mkdtemp() writes the chosen name over the X's in place, so `pattern` holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw check::Failure("cannot make a directory in " + pattern);
    path_ = pattern;
}

TempDirectory::~TempDirectory()
{
    std::filesystem::remove_all(path_);
}

int line_count(const std::string& text)
{
    // "a\nb" gives 1 + 1 = 2, "a\n" gives 1 and empty text 0; the empty() test must come before
    // back().
    return int(std::ranges::count(text, '\n')) + (!text.empty() && text.back() != '\n');
}

} // namespace process
