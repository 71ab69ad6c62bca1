#pragma once
// Figures the serial benchmarks report as counters: percentiles of per-call times, and the
// spread of the click pair's spacing around its 100 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// `ms`: the spacing of each pair, in milliseconds.
inline void ReportPairSpacing(benchmark::State& state, const std::vector<double>& ms)
{
    double worstDeviation = 0;
    for (double m : ms)
        worstDeviation = std::max(worstDeviation, std::abs(m - 100.0));
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["min_ms"] = ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
    state.counters["max_ms"] = Percentile(ms, 1.0);
    state.counters["worst_dev_ms"] = worstDeviation;
}
