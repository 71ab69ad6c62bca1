// How soon brenlo-monitor --virtual --stay serves the next sender: from the open of the
// virtual line by a new sender, through its first frame, to the monitor's answer read back,
// as a quick second run of brenlo-send meets it. Each sender closes the line 20 to 29.5 ms
// before the next opens it.
// usage: monitor_pickup [senders=200]

#include "child_process.h"
#include "monitor_output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Reads the 4 bytes of the power inquiry's answer (90 50 02 FF), 5 s at the most.
bool ReadAnswer(int fd)
{
    std::size_t got = 0;
    while (got < 4) {
        pollfd p{fd, POLLIN, 0};
        std::uint8_t buffer[16];
        if (poll(&p, 1, 5000) <= 0)
            return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int senders = argc > 1 ? std::atoi(argv[1]) : 200;
    ChildProcess monitor(BRENLO_MONITOR_PATH, {"--virtual", "--stay", "--answer", "--answer-delay", "0"});
    const auto first = monitor.ReadLine();
    const std::string path = first ? VirtualLinePath(*first) : std::string();
    if (path.empty()) {
        std::fprintf(stderr, "no virtual line from the monitor\n%s", monitor.RemainingError().c_str());
        return 1;
    }
    const std::uint8_t inquiry[] = {0x81, 0x09, 0x04, 0x00, 0xFF};
    std::vector<double> micros;
    for (int i = 0; i < senders; ++i) {
        const auto t0 = Clock::now();
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        if (fd >= 0 && tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        const bool answered = fd >= 0 && write(fd, inquiry, sizeof inquiry) == sizeof inquiry && ReadAnswer(fd);
        const auto t1 = Clock::now();
        if (fd >= 0)
            close(fd);
        if (!answered) {
            std::fprintf(stderr, "sender %d got no answer\n%s", i, monitor.RemainingError().c_str());
            return 1;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        // The monitor sees the sender go at once; then it waits for the next. The pause varies
        // by 0 to 9.5 ms, so that the next open falls anywhere in a look that repeats.
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + 500 * (i % 20)));
    }
    monitor.Signal(SIGTERM);
    const auto status = monitor.WaitExit();
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    std::printf("open-to-answer of a new sender on a --stay line, %zu senders: median %.1f us, p90 %.1f us, "
                "max %.1f us\n",
                micros.size(), at(0.5), at(0.9), micros.back());
    return status == 0 ? 0 : 1;
}
