// SPDX-License-Identifier: MIT
#include "figures.h"
#include "process.h"
#include "sessions.h"
#include "started.h"
#include "table.h"

#include <vector>

namespace bench {

// Takes the sessions in turn within each run, so a busy spell of the machine spreads over them
// all; peaks[i] holds the samples of sessions[i].
void session_memory_figures(const std::string& program, const SessionBuses& buses, int runs)
{
    X11Display x11;
    x11.park_pointer();
    const std::vector<Session> sessions = desktop_sessions(buses);
    std::vector<std::vector<double>> peaks(sessions.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            // Lives for one pass of the loop, so one program ends before the next starts.
            const Started app = start(x11, program, sessions[i].environment);
            // The heading shows before the first frame is done; the rest of start-up is short.
            x11.pause(std::chrono::seconds(1));
            // The kernel keeps this high-water mark in kB, so one late reading covers start-up
            // too; 20480 kB gives 20 MiB.
            peaks[i].push_back(double(status_value(app.program->pid(), "VmHWM")) / 1024);
        }
    }
    for (std::size_t i = 0; i < sessions.size(); ++i)
        print_samples("Peak memory (VmHWM) at idle, 1 s after start, " + sessions[i].name, "MiB", 1,
                      peaks[i]);
}

} // namespace bench
