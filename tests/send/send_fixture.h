#pragma once
// What the brenlo-send tests run: the program itself, brenlo-monitor --virtual --answer as
// the camera, or a pseudo-terminal the test answers on itself; a scratch settings file.

#include "monitor_process.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace send_test {

using std::chrono::milliseconds;

struct SendRun {
    std::optional<int> status;       // nothing: still running after the time given
    std::vector<std::string> lines;  // standard output
    std::string error;               // standard error
    std::vector<QJsonObject> Json() const;  // the lines, each read as one JSON object
};

// brenlo-send started with `args`, while the test plays the device.
class SendProcess {
public:
    explicit SendProcess(const std::vector<std::string>& args);
    // Waits for its end and takes what it printed.
    SendRun Finish(milliseconds timeout = milliseconds(20000));
    void Signal(int sig) { process_.Signal(sig); }

private:
    monitor_test::MonitorProcess process_;
};

// Runs brenlo-send with `args` to its end.
SendRun RunSend(const std::vector<std::string>& args, milliseconds timeout = milliseconds(20000));

// A settings file in a scratch folder: [videoparam] ytxy, and [ports] entries.
class ScratchSettings {
public:
    explicit ScratchSettings(const std::string& protocol = "VISCA");
    void MapPort(const std::string& port, const std::string& line);
    const std::string& Path() const { return path_; }

private:
    QTemporaryDir dir_;
    std::string path_;
};

// brenlo-monitor --virtual --json with `options` (--answer ... or nothing), read to its end.
class MonitorLine {
public:
    explicit MonitorLine(std::vector<std::string> options);
    const std::string& Path() const { return path_; }
    // After the sender has closed the line: the frames the monitor received, in order, and
    // the answers it wrote.
    struct Heard {
        std::vector<std::string> received;
        std::vector<std::string> answered;
    };
    Heard ToEnd();

private:
    monitor_test::MonitorProcess process_;
    std::string path_;
};

// A pseudo-terminal pair the test plays the device on: brenlo-send opens Slave(), the test
// reads and writes the master end. Close-on-exec, so closing the master is the line gone.
class DeviceLine {
public:
    DeviceLine();
    ~DeviceLine();
    DeviceLine(const DeviceLine&) = delete;
    DeviceLine& operator=(const DeviceLine&) = delete;

    const std::string& Slave() const { return slave_; }
    // Reads until `count` bytes have come, or none came for `quiet`.
    std::vector<std::uint8_t> Read(std::size_t count, milliseconds quiet = milliseconds(3000));
    bool Write(const std::string& hex);
    void CloseMaster();

private:
    int master_ = -1;
    std::string slave_;
};

// The bytes of a command text.
std::vector<std::uint8_t> Hex(const std::string& text);

} // namespace send_test
