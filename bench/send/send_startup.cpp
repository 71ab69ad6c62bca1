// brenlo-send from its start to its first byte on the line, against the run time of
// brenlo-monitor --help: the floor of a program that starts and links the same libraries.
// The step is a PELCO-D pad press, which expects no answer, so brenlo-send ends once sent.
// usage: send_startup [runs=30]

#include "bench_process.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace send_bench;

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    std::string slave;
    const int master = OpenMaster(slave);
    // Held open here as well, so the master never reports a hang-up between runs.
    const int keep = master >= 0 ? open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (master < 0 || keep < 0) {
        std::fprintf(stderr, "send_startup: no pseudo-terminal\n");
        return 1;
    }
    const std::string settings = "/nonexistent/brenlo-bench/system.ini";
    std::vector<double> first, help;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const pid_t send = Spawn({BRENLO_SEND_PATH, "--device", slave, "--settings", settings, "--protocol", "PELCO-D", "left"});
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) {
            std::fprintf(stderr, "send_startup: nothing arrived\n");
            return 1;
        }
        first.push_back(MsSince(t0));
        char buf[64];
        while (read(master, buf, sizeof buf) == static_cast<ssize_t>(sizeof buf)) {
        }
        if (Wait(send) != 0) {
            std::fprintf(stderr, "send_startup: brenlo-send failed\n");
            return 1;
        }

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
    close(keep);
    close(master);
    return 0;
}
