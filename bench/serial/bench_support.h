#pragma once
// What the serial benchmarks share: a CMSComm on a line of the benchmark's choosing, the
// frames they send, the click pair's spacing measured at the far end, and the figures they
// report as counters (percentiles of per-call times, the spread of the click pair's spacing
// around its 100 ms).

#include "files.h"
#include "mscomm.h"
#include "pty_line.h"
#include "send_command.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include <unistd.h>

using BenchClock = std::chrono::steady_clock;

// Two nine-byte pad frames, pan left and tilt up: the timing does not depend on which.
inline constexpr const char* kViscaLeft = "81 01 06 01 18 17 01 03 FF";
inline constexpr const char* kViscaUp = "81 01 06 01 18 17 03 01 FF";
inline constexpr std::uint8_t kViscaUpBytes[] = {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF};

inline double Us(BenchClock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// kViscaUp by a plain write() on `fd`, or by SendHexCommand; each returns once its bytes are
// readable at `far`, false when they did not arrive.
inline bool WriteUpAndRead(int fd, PtyLine& far)
{
    return ::write(fd, kViscaUpBytes, sizeof kViscaUpBytes) == sizeof kViscaUpBytes
        && far.Read(sizeof kViscaUpBytes).size() == sizeof kViscaUpBytes;
}
inline bool SendUpAndRead(CMSComm& comm, PtyLine& far)
{
    SendHexCommand(comm, kViscaUp);
    return far.Read(sizeof kViscaUpBytes).size() == sizeof kViscaUpBytes;
}

// A CMSComm whose port 3 leads to `line` (a device or a URL) through a settings file of its
// own, opened with the dialog's 9600 8N1.
struct BenchLine {
    ScratchDir dir;
    CMSComm comm;

    explicit BenchLine(const std::string& line)
    {
        WriteText(dir.file("system.ini"), "[ports]\nCOM3=" + line + "\n");
        comm.SetSettingsFile(dir.file("system.ini"));
        comm.SetCommPort(3);
        comm.SetSettings("9600,n,8,1");
        comm.SetPortOpen(true);
    }
    ~BenchLine() { comm.SetPortOpen(false); }
};

inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// A plain system call against SendHexCommand doing the same work. The two take turns, one
// sample of each per iteration, so that both see the same machine state; each returns once
// its bytes are readable at the far end, false when they did not arrive. The counters are
// per call, in microseconds; `plain` names the plain call's ("raw": raw_median_us ...).
template <class Plain, class Send>
void TimeInTurns(benchmark::State& state, const std::string& plain, Plain plainCall, Send sendCall)
{
    std::vector<double> plainUs, sendUs;
    for (auto _ : state) {
        auto start = BenchClock::now();
        if (!plainCall())
            state.SkipWithError("the plain call lost its bytes");
        plainUs.push_back(Us(BenchClock::now() - start));

        start = BenchClock::now();
        if (!sendCall())
            state.SkipWithError("SendHexCommand lost its bytes");
        sendUs.push_back(Us(BenchClock::now() - start));
    }
    state.counters[plain + "_median_us"] = Percentile(plainUs, 0.5);
    state.counters[plain + "_p99_us"] = Percentile(plainUs, 0.99);
    state.counters["send_median_us"] = Percentile(sendUs, 0.5);
    state.counters["send_p99_us"] = Percentile(sendUs, 0.99);
    state.counters["send_worst_us"] = Percentile(sendUs, 1.0);
    state.counters["median_ratio"] = Percentile(sendUs, 0.5) / Percentile(plainUs, 0.5);
}

// 50 pairs of frames (kViscaLeft, then kViscaUp) per iteration through SendHexCommandPair, while
// a second thread waits for each frame at the far end: `arrive` returns once one has arrived,
// false when none came. The spacing is the time between the two frames of a pair becoming
// readable there; its counters are in milliseconds.
template <class Arrive>
void MeasurePairSpacing(benchmark::State& state, CMSComm& comm, Arrive arrive)
{
    constexpr int kPairs = 50;
    std::vector<double> ms;
    for (auto _ : state) {
        auto reader = std::async(std::launch::async, [&] {
            std::vector<double> spacing;
            for (int i = 0; i < kPairs; ++i) {
                if (!arrive())
                    break;
                const auto first = BenchClock::now();
                if (!arrive())
                    break;
                spacing.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - first).count());
            }
            return spacing;
        });
        for (int i = 0; i < kPairs; ++i)
            SendHexCommandPair(comm, kViscaLeft, kViscaUp);
        ms = reader.get();
    }
    if (ms.size() != kPairs)
        state.SkipWithError("frames were lost");
    double worstDeviation = 0;
    for (double m : ms)
        worstDeviation = std::max(worstDeviation, std::abs(m - 100.0));
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["min_ms"] = ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
    state.counters["max_ms"] = Percentile(ms, 1.0);
    state.counters["worst_dev_ms"] = worstDeviation;
}
