// brenlo-send from its start to its first byte on the line, against the run time of
// brenlo-monitor --help: the floor of a program that starts and links the same libraries.
// The step is a PELCO-D pad press, which expects no answer, so brenlo-send ends once sent.
// usage: send_startup [runs=30]

#include "bench_process.h"
#include "pty_line.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace send_bench;

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    // The slave is held open by the line as well, so the master never reports a hang-up
    // between runs.
    PtyLine line({.raw = true});
    if (!line.IsOpen())
        return 1;
    const std::string& slave = line.SlavePath();
    const std::string settings = "/nonexistent/brenlo-bench/system.ini";
    std::vector<double> first, help;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const pid_t send = Spawn({BRENLO_SEND_PATH, "--device", slave, "--settings", settings, "--protocol", "PELCO-D", "left"});
        if (line.Read(1, std::chrono::milliseconds(5000)).empty()) {
            std::fprintf(stderr, "send_startup: nothing arrived\n");
            return 1;
        }
        first.push_back(MsSince(t0));
        if (Wait(send) != 0) {
            std::fprintf(stderr, "send_startup: brenlo-send failed\n");
            return 1;
        }
        line.ReadAll(std::chrono::milliseconds(5));  // the rest of the frame

        const auto t1 = Clock::now();
        if (Wait(Spawn({BRENLO_MONITOR_PATH, "--help"})) != 0)
            return 1;
        help.push_back(MsSince(t1));
    }
    const Spread f = SpreadOf(first);
    const Spread h = SpreadOf(help);
    std::printf("brenlo-send start to first byte: median %.2f ms (p99 %.2f)\n", f.median, f.p99);
    std::printf("brenlo-monitor --help run time:  median %.2f ms (p99 %.2f)\n", h.median, h.p99);
    std::printf("ratio of medians: %.2f (%d runs each)\n", f.median / h.median, runs);
    return 0;
}
