// SPDX-License-Identifier: MIT
#include "process.h"

#include "proc_status.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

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

} // namespace

long status_value(pid_t pid, const std::string& name)
{
    const std::optional<long> value = proc_status::status_field(pid, name);
    if (!value)
        throw std::runtime_error("process " + std::to_string(pid) + " is gone");
    return *value;
}

long cpu_ticks(pid_t pid)
{
    // The command name in parentheses may hold spaces; the fields after it are plain numbers.
    const std::string stat = proc_file(pid, "stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i) // state (3) to cmajflt (13)
        fields >> field;
    long user = 0;
    long system = 0;
    fields >> user >> system;
    return user + system;
}

long cpu_nanoseconds(pid_t pid)
{
    long total = 0;
    for (const auto& thread : threads(pid)) {
        std::ifstream schedstat(thread.path() / "schedstat");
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
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

} // namespace bench
