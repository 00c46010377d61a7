// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "started.h"
#include "table.h"

#include <vector>

namespace bench {

void idle_figures(const std::string& program, int instances, std::chrono::seconds span)
{
    Desk desk;
    // Idle programs do not disturb one another, so the runs share one span of time.
    desk.park_pointer();
    std::vector<Started> apps;
    for (int i = 0; i < instances; ++i)
        apps.push_back(start(desk, program));
    // The heading shows before the first frame is done: the last program started is still busy
    // for a few milliseconds after it, which is start-up, not idle.
    desk.pause(std::chrono::seconds(1));
    std::vector<long> ticks;
    std::vector<long> nanoseconds;
    std::vector<long> switches;
    for (const Started& app : apps) {
        ticks.push_back(cpu_ticks(app.pid));
        nanoseconds.push_back(cpu_nanoseconds(app.pid));
        switches.push_back(context_switches(app.pid));
    }

    desk.pause(span);

    std::vector<double> tick_counts;
    std::vector<double> cpu_times;
    std::vector<double> wake_ups;
    std::vector<double> peaks;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        tick_counts.push_back(double(cpu_ticks(apps[i].pid) - ticks[i]));
        cpu_times.push_back(double(cpu_nanoseconds(apps[i].pid) - nanoseconds[i]) / 1000);
        wake_ups.push_back(double(context_switches(apps[i].pid) - switches[i]));
        peaks.push_back(double(status_value(apps[i].pid, "VmHWM")) / 1024);
    }
    // Only once every reading is in: the end of one program is an event the others may see.
    for (const Started& app : apps)
        end(app.pid);

    const Summary cpu = summarise(tick_counts);
    const Summary peak = summarise(peaks);
    const std::string seconds = std::to_string(span.count()) + " s";
    print_row("Peak memory (VmHWM) at idle, " + seconds + " after start", peak, "MiB", 1,
              "< 30 MiB in every run", peak.max < 30);
    print_row("Idle: CPU time (user + system) over " + seconds, cpu, "ticks", 0,
              "0 ticks in every run", cpu.max == 0);
    print_row("Idle: CPU time on the clock (schedstat) over " + seconds, summarise(cpu_times), "µs",
              0);
    print_row("Idle: wake-ups (context switches) over " + seconds, summarise(wake_ups), "", 0);
}

} // namespace bench
