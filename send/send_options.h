#pragma once
// Command line of brenlo-send.

#include <optional>
#include <string>
#include <vector>

namespace send {

struct SendOptions {
    std::string port;          // --port COMn, as given
    std::string device;        // --device PATH-OR-URL
    std::string settings;      // --settings FILE; empty: system.ini in the working directory
    std::string protocol;      // --protocol, as given; empty: the settings file's ytxy
    int replyTimeoutMs = 1000; // --reply-timeout MS
    int retries = 2;           // --retries N
    int paceMs = -1;           // --pace MS; -1: the runner's default
    int tolerance = -1;        // --tolerance N; -1: the runner's default
    std::string report;        // --report FILE: probe the camera, write its report
    bool reportMoves = false;  // --report-moves
    std::string compare;       // --compare REPORT: probe the camera, compare it with the reference
    std::string junit;         // --junit FILE
    bool json = false;         // --json
    bool list = false;         // --list
    bool help = false;         // --help
    bool version = false;      // --version
    std::string script;        // --script FILE, "-" for standard input; empty: the steps below
    std::vector<std::string> steps; // everything that is no option, in order

    bool Probes() const { return !report.empty() || !compare.empty(); }
};

// The options, or nothing with `error` set to a one-line reason. The steps themselves are
// read later (ReadSteps), once the protocol is known.
std::optional<SendOptions> ParseSendOptions(const std::vector<std::string>& args, std::string& error);

// The --help text.
const char* SendUsage() noexcept;

} // namespace send
