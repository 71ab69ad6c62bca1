// Write-to-print latency of brenlo-monitor: from just before a frame is written to the
// virtual line until its decoded line has been read from the monitor's standard output.
// usage: monitor_latency [frames=500] [spacing-ms=5]

#include "child_process.h"
#include "monitor_output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    const int spacingMs = argc > 2 ? std::atoi(argv[2]) : 5;

    ChildProcess monitor(BRENLO_MONITOR_PATH, {"--virtual"});
    const auto first = monitor.ReadLine();
    const std::string path = first ? VirtualLinePath(*first) : std::string();
    if (path.empty()) {
        std::fprintf(stderr, "no virtual line from the monitor\n%s", monitor.RemainingError().c_str());
        return 1;
    }
    const int sender = open(path.c_str(), O_WRONLY | O_NOCTTY);
    if (sender < 0) {
        std::perror(path.c_str());
        return 1;
    }

    // The four frames of a VISCA click on the left arrow, and a Modbus frame, in turn.
    const std::vector<std::vector<std::uint8_t>> kFrames = {
        {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF},
        {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x03, 0xFF},
        {0x01, 0x06, 0x00, 0x01, 0x00, 0x02, 0x59, 0xCB},
        {0xFF, 0x01, 0x00, 0x04, 0xFF, 0x00, 0x04},
    };
    std::vector<double> micros;
    for (int i = 0; i < frames + 10; ++i) {
        const auto& f = kFrames[static_cast<std::size_t>(i) % kFrames.size()];
        const auto t0 = Clock::now();
        if (write(sender, f.data(), f.size()) != static_cast<ssize_t>(f.size()) || !monitor.ReadLine()) {
            std::fprintf(stderr, "frame %d lost\n%s", i, monitor.RemainingError().c_str());
            return 1;
        }
        const auto t1 = Clock::now();
        if (i >= 10)  // the first few warm the caches and the scheduler
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(spacingMs));
    }
    close(sender);
    const auto status = monitor.WaitExit();

    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    std::printf("write-to-print latency over %zu frames, %d ms apart: median %.1f us, p90 %.1f us, "
                "p99 %.1f us, max %.1f us\n",
                micros.size(), spacingMs, at(0.5), at(0.9), at(0.99), micros.back());
    return status == 0 ? 0 : 1;
}
