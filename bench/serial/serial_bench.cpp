// Time from handing a command to the serial layer until its bytes can be read at the far end
// of a pseudo-terminal, against a plain write() of the same bytes; and the spacing of the two
// frames of SendHexCommandPair as seen at the far end.
//
// Per-call figures (median, 99th percentile, worst) come out as counters in microseconds or
// milliseconds; Google Benchmark's own time column is the mean of one iteration (for the
// first benchmark: one raw write and one SendHexCommand, each until readable).

#include "bench_support.h"
#include "mscomm.h"
#include "pty_pair.h"
#include "send_command.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

#include <fcntl.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kViscaStop = "81 01 06 01 18 17 03 01 FF";
constexpr std::uint8_t kViscaStopBytes[] = {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF};

// A CMSComm connected to a fresh pseudo-terminal.
struct Link {
    PtyPair pty;
    BenchLine line{pty.device()};
    CMSComm& comm = line.comm;
};

// The two writers take turns, one sample each per iteration, so that both see the same
// machine state; each has a pseudo-terminal of its own.
void BM_SendHexCommandVsRawWrite(benchmark::State& state)
{
    Link link;
    if (!link.comm.GetPortOpen()) {
        state.SkipWithError(link.comm.GetOpenError().c_str());
        return;
    }
    PtyPair rawPty;
    const int fd = ::open(rawPty.device().c_str(), O_WRONLY | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);

    std::vector<double> rawUs, sendUs;
    for (auto _ : state) {
        auto start = Clock::now();
        if (::write(fd, kViscaStopBytes, sizeof kViscaStopBytes) != sizeof kViscaStopBytes
            || rawPty.Read(sizeof kViscaStopBytes).size() != sizeof kViscaStopBytes)
            state.SkipWithError("raw write lost bytes");
        rawUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());

        start = Clock::now();
        SendHexCommand(link.comm, kViscaStop);
        if (link.pty.Read(sizeof kViscaStopBytes).size() != sizeof kViscaStopBytes)
            state.SkipWithError("SendHexCommand lost bytes");
        sendUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ::close(fd);
    state.counters["raw_median_us"] = Percentile(rawUs, 0.5);
    state.counters["raw_p99_us"] = Percentile(rawUs, 0.99);
    state.counters["send_median_us"] = Percentile(sendUs, 0.5);
    state.counters["send_p99_us"] = Percentile(sendUs, 0.99);
    state.counters["send_worst_us"] = Percentile(sendUs, 1.0);
    state.counters["median_ratio"] = Percentile(sendUs, 0.5) / Percentile(rawUs, 0.5);
}
BENCHMARK(BM_SendHexCommandVsRawWrite)->Iterations(20000)->Repetitions(3);

// 50 pairs; the spacing is the time between the two frames becoming readable.
void BM_PairSpacing(benchmark::State& state)
{
    Link link;
    if (!link.comm.GetPortOpen()) {
        state.SkipWithError(link.comm.GetOpenError().c_str());
        return;
    }
    constexpr int kPairs = 50;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        auto reader = std::async(std::launch::async, [&] {
            std::vector<double> spacing;
            for (int i = 0; i < kPairs; ++i) {
                link.pty.Read(9);
                const auto first = Clock::now();
                link.pty.Read(9);
                spacing.push_back(std::chrono::duration<double, std::milli>(Clock::now() - first).count());
            }
            return spacing;
        });
        for (int i = 0; i < kPairs; ++i)
            SendHexCommandPair(link.comm, "81 01 06 01 18 17 01 03 FF", kViscaStop);
        ms = reader.get();
    }
    ReportPairSpacing(state, ms);
}
BENCHMARK(BM_PairSpacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // Qt I/O objects want one; its event loop never runs
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
