#pragma once
// What the serial benchmarks share: a CMSComm on a line of the benchmark's choosing, and the
// figures they report as counters (percentiles of per-call times, the spread of the click
// pair's spacing around its 100 ms).

#include "mscomm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// A CMSComm whose port 3 leads to `line` (a device or a URL) through a settings file of its
// own, opened with the dialog's 9600 8N1.
struct BenchLine {
    std::filesystem::path ini;
    CMSComm comm;

    explicit BenchLine(const std::string& line)
    {
        ini = std::filesystem::temp_directory_path() / ("serial_bench_" + std::to_string(::getpid()) + ".ini");
        std::ofstream(ini) << "[ports]\nCOM3=" << line << "\n";
        comm.SetSettingsFile(ini.string());
        comm.SetCommPort(3);
        comm.SetSettings("9600,n,8,1");
        comm.SetPortOpen(true);
    }
    ~BenchLine()
    {
        comm.SetPortOpen(false);
        std::filesystem::remove(ini);
    }
};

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
