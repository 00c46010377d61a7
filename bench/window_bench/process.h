// SPDX-License-Identifier: MIT
// The costs of a measured process, read from /proc.
#pragma once

#include <string>
#include <sys/types.h>

namespace bench {

// The number on the "NAME:" line of /proc/PID/status (see proc_status::status_field) of a process
// that must still run.
long status_value(pid_t pid, const std::string& name);

// CPU time spent so far, user and system, in clock ticks.
long cpu_ticks(pid_t pid);

// CPU time spent so far by all its threads, as the scheduler counts it: to the nanosecond.
long cpu_nanoseconds(pid_t pid);

// Times the process's threads have been put to sleep or preempted so far: each wake-up counts
// once.
long context_switches(pid_t pid);

} // namespace bench
