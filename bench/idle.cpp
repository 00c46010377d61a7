// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "started.h"
#include "table.h"

#include <vector>

namespace bench {

void idle_figures(const std::string& program, int instances, std::chrono::seconds span)
{
    XWatch watch;
    // Idle programs do not disturb one another, so the runs share one span of time.
    std::vector<Started> apps;
    std::vector<long> ticks;
    std::vector<long> switches;
    for (int i = 0; i < instances; ++i)
        apps.push_back(start(watch, program));
    for (const Started& app : apps) {
        ticks.push_back(cpu_ticks(app.pid));
        switches.push_back(context_switches(app.pid));
    }

    pause(watch, span);

    std::vector<double> tick_counts;
    std::vector<double> wake_ups;
    std::vector<double> peaks;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        tick_counts.push_back(double(cpu_ticks(apps[i].pid) - ticks[i]));
        wake_ups.push_back(double(context_switches(apps[i].pid) - switches[i]));
        peaks.push_back(double(status_value(apps[i].pid, "VmHWM")) / 1024);
        end(apps[i].pid);
    }
    const Summary cpu = summarise(tick_counts);
    const Summary peak = summarise(peaks);
    const std::string seconds = std::to_string(span.count()) + " s";
    print_row("Peak memory (VmHWM) at idle, " + seconds + " after start", peak, "MiB", 1,
              "< 30 MiB in every run", peak.max < 30);
    print_row("Idle: CPU time (user + system) over " + seconds, cpu, "ticks", 0,
              "0 ticks in every run", cpu.max == 0);
    print_row("Idle: wake-ups (context switches) over " + seconds, summarise(wake_ups), "", 0);
}

} // namespace bench
