#pragma once
// Command line of brenlo-monitor.

#include "answer_mode.h"
#include "listen_line.h"

#include <optional>
#include <string>
#include <vector>

namespace monitor {

struct MonitorOptions {
    std::string device;       // --device PATH
    int baud = 9600;          // --baud N, with --device only
    bool shared = false;      // --shared: read a device another program holds
    bool virtualLine = false; // --virtual
    bool stay = false;        // --stay: a virtual line outlives its sender
    std::optional<ListenOption> listen; // --listen KIND:PORT: the far end of a network line
    std::string bind = "127.0.0.1"; // --bind ADDRESS, with --listen only
    bool json = false;        // --json
    bool answer = false;      // --answer: act as the camera and the infrared module
    AnswerOptions answers;    // --answer-delay MS, --answer-error CODE
    bool help = false;        // --help
    bool version = false;     // --version
};

// The options, or nothing with `error` set to a one-line reason.
std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error);

// The --help text.
const char* MonitorUsage() noexcept;

// Line speeds the monitor can set on a device.
bool IsSupportedBaud(int baud) noexcept;

} // namespace monitor
