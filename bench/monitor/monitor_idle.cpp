// What brenlo-monitor --answer costs while nobody writes: the processor time it takes and how
// often it wakes, over a quiet span with the camera at rest and over one with pan, tilt, zoom
// and focus driving. The camera has no clock of its own (positions are worked out when asked),
// so neither span should show more than the other.
// usage: monitor_idle [seconds=2]

#include "child_process.h"
#include "monitor_output.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Usage {
    long long cpuTicks = 0;  // user and system, in clock ticks
    long long wakeups = 0;   // voluntary context switches: each sleep that ended
};

Usage UsageOf(pid_t pid)
{
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));  // after the command name
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            u.cpuTicks += std::atoll(field.c_str());
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            u.wakeups = std::atoll(line.c_str() + line.find(':') + 1);
    return u;
}

// Writes `frame` and reads `count` answer bytes (5 s at the most).
bool Exchange(int fd, std::initializer_list<std::uint8_t> frame, std::size_t count)
{
    const std::vector<std::uint8_t> bytes(frame);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    for (std::size_t got = 0; got < count;) {
        pollfd p{fd, POLLIN, 0};
        std::uint8_t buffer[64];
        if (poll(&p, 1, 5000) <= 0)
            return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void Report(const char* what, const Usage& from, const Usage& to, double seconds)
{
    const double ms = 1000.0 * static_cast<double>(to.cpuTicks - from.cpuTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("%-22s %6.1f ms processor time, %5lld wakeups in %.1f s\n", what, ms, to.wakeups - from.wakeups, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const auto span = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    ChildProcess monitor(BRENLO_MONITOR_PATH, {"--virtual", "--answer", "--answer-delay", "0"});
    const auto first = monitor.ReadLine();
    const std::string path = first ? VirtualLinePath(*first) : std::string();
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "no virtual line from the monitor\n%s", monitor.RemainingError().c_str());
        return 1;
    }
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    if (!Exchange(fd, {0x81, 0x09, 0x04, 0x00, 0xFF}, 4))
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the answer's lines printed

    const Usage rest0 = UsageOf(monitor.Pid());
    std::this_thread::sleep_for(span);
    const Usage rest1 = UsageOf(monitor.Pid());
    // Pan right and tilt up at the slowest speed, zoom and focus at the slowest: all four
    // still moving at the end of the span.
    if (!Exchange(fd, {0x81, 0x01, 0x06, 0x01, 0x01, 0x01, 0x02, 0x01, 0xFF}, 6)
        || !Exchange(fd, {0x81, 0x01, 0x04, 0x07, 0x20, 0xFF}, 6) || !Exchange(fd, {0x81, 0x01, 0x04, 0x08, 0x30, 0xFF}, 6))
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Usage moving0 = UsageOf(monitor.Pid());
    std::this_thread::sleep_for(span);
    const Usage moving1 = UsageOf(monitor.Pid());
    Report("camera at rest:", rest0, rest1, seconds);
    Report("four axes driving:", moving0, moving1, seconds);
    close(fd);
    return monitor.WaitExit().value_or(1) == 0 ? 0 : 1;
}
