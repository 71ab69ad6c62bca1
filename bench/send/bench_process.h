#pragma once
// Small process helpers and figures for the brenlo-send measuring programs.

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace send_bench {

using Clock = std::chrono::steady_clock;

// Starts `argv[0]` with `argv`; standard output goes to `outFd` (-1: /dev/null), standard
// error to /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, int outFd = -1);
// The child's exit status, or -1.
int Wait(pid_t pid);

// Median and 99th percentile of `ms`, sorted in place.
struct Spread {
    double median;
    double p99;
};
Spread SpreadOf(std::vector<double>& ms);

double MsSince(Clock::time_point t);

} // namespace send_bench
