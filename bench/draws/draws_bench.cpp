// SPDX-License-Identifier: MIT
// The two draws of a press, per call, from the kernel's generator as the program draws them;
// prints each repetition's time per call as a raw figure (see table.h).
#include "generation/random_draws.h"
#include "table.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

void make_password(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(generation::make_password());
}

void roll_dice(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(generation::roll_dice());
}

BENCHMARK(make_password);
BENCHMARK(roll_dice);

// Prints each repetition as it comes, leaving Google Benchmark's own statistics out.
class Repetitions : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                bench::print_samples("generation::" + run.run_name.function_name + "(), one call",
                                     benchmark::GetTimeUnitString(run.time_unit), 0,
                                     {run.GetAdjustedRealTime()});
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Repetitions repetitions;
    benchmark::RunSpecifiedBenchmarks(&repetitions);
    benchmark::Shutdown();
}
