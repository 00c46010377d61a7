// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "started.h"
#include "table.h"

#include <vector>

namespace bench {

void idle_figures(const std::string& program, int instances, std::chrono::seconds span)
{
    X11Display x11;
    // Idle programs do not disturb one another, so the runs share one span of time.
    x11.park_pointer();
    std::vector<Started> apps;
    for (int i = 0; i < instances; ++i)
        apps.push_back(start(x11, program));
    // The heading shows before the first frame is done: the last program started is still busy
    // for a few milliseconds after it, which is start-up, not idle.
    x11.pause(std::chrono::seconds(1));
    std::vector<long> ticks;
    std::vector<long> nanoseconds;
    std::vector<long> switches;
    for (const Started& app : apps) {
        ticks.push_back(cpu_ticks(app.program->pid()));
        nanoseconds.push_back(cpu_nanoseconds(app.program->pid()));
        switches.push_back(context_switches(app.program->pid()));
    }

    x11.pause(span);

    std::vector<double> tick_counts;
    std::vector<double> cpu_times;
    std::vector<double> wake_ups;
    std::vector<double> peaks;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const pid_t pid = apps[i].program->pid();
        tick_counts.push_back(double(cpu_ticks(pid) - ticks[i]));
        cpu_times.push_back(double(cpu_nanoseconds(pid) - nanoseconds[i]) / 1000);
        wake_ups.push_back(double(context_switches(pid) - switches[i]));
        peaks.push_back(double(status_value(pid, "VmHWM")) / 1024);
    }
    // Only once every reading is in: the end of one program is an event the others may see.
    apps.clear();

    const std::string seconds = std::to_string(span.count()) + " s";
    const std::string peak = "Peak memory (VmHWM) at idle, " + seconds + " after start";
    print_samples(peak, "MiB", 1, peaks);
    print_goal(peak, "< 30 MiB in every run", "most < 30");
    const std::string cpu = "Idle: CPU time (user + system) over " + seconds;
    print_samples(cpu, "ticks", 0, tick_counts);
    print_goal(cpu, "0 ticks in every run", "most == 0");
    print_samples("Idle: CPU time on the clock (schedstat) over " + seconds, "µs", 0, cpu_times);
    print_samples("Idle: wake-ups (context switches) over " + seconds, "", 0, wake_ups);
}

} // namespace bench
