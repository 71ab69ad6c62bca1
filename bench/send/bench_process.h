#pragma once
// Small process helpers and figures for the brenlo-send measuring programs.

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace send_bench {

using Clock = std::chrono::steady_clock;

// Starts `argv[0]` with `argv`; standard output goes to `outFd` (-1: /dev/null), standard
// error to /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, int outFd = -1);
// The child's exit status, or -1.
int Wait(pid_t pid);

// A brenlo-monitor started with `argv`, its standard output on a pipe: the first line is read
// (it names the monitor's line), the rest is drained by a thread so that the monitor never
// blocks on a full pipe, and with `keep` kept for TakeLines. Stopped with SIGTERM and waited
// for when destroyed.
class MonitorChild {
public:
    explicit MonitorChild(const std::vector<std::string>& argv, bool keep = false);
    ~MonitorChild();
    MonitorChild(const MonitorChild&) = delete;
    MonitorChild& operator=(const MonitorChild&) = delete;

    bool Started() const { return m_pid >= 0; }
    const std::string& FirstLine() const { return m_firstLine; }
    // The lines it printed since the last call (with `keep`), in order.
    std::vector<std::string> TakeLines();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_firstLine;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::thread m_drain;
};

// Median and 99th percentile of `ms`, sorted in place.
struct Spread {
    double median;
    double p99;
};
Spread SpreadOf(std::vector<double>& ms);

double MsSince(Clock::time_point t);

} // namespace send_bench
