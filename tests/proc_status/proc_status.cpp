// SPDX-License-Identifier: MIT
#include "proc_status.h"

#include <fstream>
#include <stdexcept>

namespace proc_status {

// Reads line by line up to the wanted name, noting on the way whether Vm lines show that the
// process still holds memory.
std::optional<long> status_field(pid_t pid, const std::string& name)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::ifstream status(path);
    bool has_memory = false;
    for (std::string line; std::getline(status, line);) {
        // The colon keeps a name from matching a longer one that begins with it.
        if (line.starts_with(name + ":"))
            return std::stol(line.substr(name.size() + 1));
        has_memory = has_memory || line.starts_with("Vm");
    }
    if (has_memory)
        throw std::runtime_error("no " + name + " in " + path);
    return std::nullopt;
}

} // namespace proc_status
