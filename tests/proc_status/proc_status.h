// SPDX-License-Identifier: MIT
// What the kernel says of a process in /proc/PID/status.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace proc_status {

// The number on the "NAME:" line of /proc/PID/status (VmHWM in KiB, for instance). None once the
// process has ended: its status is gone, or it has given back its memory and so holds no Vm lines,
// which happens before a parent can wait for it. Throws if a running process has no such line.
std::optional<long> status_field(pid_t pid, const std::string& name);

} // namespace proc_status
