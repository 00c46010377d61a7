// SPDX-License-Identifier: MIT
#include "process.h"

#include "proc_status.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// Starts programs for the bench, ends them, and reads the kernel's counters for them while they
// run. launch returns the pid that the readers take, and end gives it up by reaping the process,
// so the readers have to be called in between. Figures for a whole process come from one file or
// field, while figures kept per thread are summed over its task directory.
std::string proc_file(pid_t pid, const char* name)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    if (!file)
        throw std::runtime_error("process " + std::to_string(pid) + " is gone");
    return text.str();
}

// The process's threads: the toolkit reads the display and the session bus on threads of its own.
std::filesystem::directory_iterator threads(pid_t pid)
{
    return std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task");
}

// The bench's environment with `changes` set over it, as execve takes it.
std::vector<std::string> environment_with(const std::vector<std::string>& changes)
{
    std::vector<std::string> entries(changes);
    for (char** entry = environ; *entry; ++entry) {
        const std::string kept(*entry);
        const auto same_name = [&](const std::string& change) {
            // The '=' takes part in the comparison, so a name that merely begins another does not
            // match: LANG=C replaces LANG=en but leaves LANGUAGE=en in place.
            return change.compare(0, change.find('=') + 1, kept, 0, kept.find('=') + 1) == 0;
        };
        if (std::none_of(changes.begin(), changes.end(), same_name))
            entries.push_back(kept);
    }
    return entries;
}

} // namespace

pid_t launch(const std::string& program, const std::vector<std::string>& environment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The bench itself may run ahead of everything else; the program runs as any other would.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Without this flag the policy and priority below are ignored and the child inherits the
    // bench's own. SCHED_OTHER accepts no priority but 0.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSCHEDULER);
    posix_spawnattr_setschedpolicy(&attributes, SCHED_OTHER);
    const sched_param ordinary{0};
    posix_spawnattr_setschedparam(&attributes, &ordinary);
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    std::vector<std::string> entries = environment_with(environment);
    // These pointers reach into the strings of entries, which must therefore stay unchanged and
    // alive until posix_spawn returns.
    std::vector<char*> variables;
    for (std::string& entry : entries)
        variables.push_back(entry.data());
    variables.push_back(nullptr);
    pid_t pid = 0;
    const int failure =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, variables.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

// Blocks until the process has exited, however long it takes over SIGTERM. The pid must be a child
// of the bench, and must not be used afterwards, as the kernel may give it to another process.
void end(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

long status_value(pid_t pid, const std::string& name)
{
    const std::optional<long> value = xkit::status_field(pid, name);
    if (!value)
        throw std::runtime_error("process " + std::to_string(pid) + " is gone");
    return *value;
}

long cpu_ticks(pid_t pid)
{
    // The command name in parentheses may hold spaces; the fields after it are plain numbers.
    const std::string stat = proc_file(pid, "stat");
    // For "42 (my app) S 1 ..." the text from "S" on is kept: rfind passes over any ')' inside the
    // name, and + 2 skips the last one and its space.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i) // state (3) to cmajflt (13)
        fields >> field;
    long user = 0;
    long system = 0;
    // Fields 14 and 15, utime and stime, both in clock ticks.
    fields >> user >> system;
    return user + system;
}

long cpu_nanoseconds(pid_t pid)
{
    long total = 0;
    for (const auto& thread : threads(pid)) {
        std::ifstream schedstat(thread.path() / "schedstat");
        // Stays 0, and so adds nothing, if the thread ends before its file is opened.
        long on_cpu = 0;
        schedstat >> on_cpu;
        total += on_cpu;
    }
    return total;
}

long context_switches(pid_t pid)
{
    long total = 0;
    for (const auto& thread : threads(pid)) {
        std::ifstream status(thread.path() / "status");
        for (std::string line; std::getline(status, line);) {
            // Matches both the voluntary and the nonvoluntary line, so the total covers both
            // kinds.
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

} // namespace bench
