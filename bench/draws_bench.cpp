// SPDX-License-Identifier: MIT
// The two draws of a press, per call, from the kernel's generator as the program draws them.
#include "generation/random_draws.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

double smallest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

double largest(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

void roll_dice(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(generation::roll_dice());
}

void make_password(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(generation::make_password());
}

BENCHMARK(roll_dice)->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(make_password)->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);

} // namespace

BENCHMARK_MAIN();
