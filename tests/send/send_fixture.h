#pragma once
// What the brenlo-send tests run: the program itself, brenlo-monitor --virtual --answer as
// the camera, or a pseudo-terminal the test answers on itself; a scratch settings file.

#include "child_process.h"
#include "files.h"
#include "hex_bytes.h"
#include "pty_line.h"

#include <QJsonObject>

#include <chrono>
#include <cstdint>
#include <memory>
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
    void Signal(int sig) { m_process.Signal(sig); }
    // A line it printed, as it comes (Finish then gives only the lines after it).
    std::optional<std::string> ReadLine() { return m_process.ReadLine(); }
    // The reader of its standard output goes away.
    void CloseOutput() { m_process.CloseOutput(); }

private:
    ChildProcess m_process;
};

// Runs brenlo-send with `args` to its end.
SendRun RunSend(const std::vector<std::string>& args, milliseconds timeout = milliseconds(20000));

// `args` after a reply timeout of 30 s, for a far end that answers: a step ends as soon as
// its answer is complete, so that costs nothing, while on a loaded machine an answer can
// come later than the usual second. A --reply-timeout in `args` comes later and wins.
std::vector<std::string> Patient(std::vector<std::string> args);

// A settings file in a scratch folder: [videoparam] ytxy, and [ports] entries.
class ScratchSettings {
public:
    explicit ScratchSettings(const std::string& protocol = "VISCA");
    void MapPort(const std::string& port, const std::string& line);
    const std::string& Path() const { return m_path; }

private:
    ScratchDir m_dir;
    std::string m_path;
};

// brenlo-monitor --virtual --json with `options` (--answer ... or nothing), read to its end.
class MonitorLine {
public:
    explicit MonitorLine(std::vector<std::string> options);
    const std::string& Path() const { return m_path; }
    // After the sender has closed the line: the frames the monitor received, in order, and
    // the answers it wrote.
    struct Heard {
        std::vector<std::string> received;
        std::vector<std::string> answered;
    };
    Heard ToEnd();

private:
    ChildProcess m_process;
    std::string m_path;
};

// What brenlo-monitor printed of one frame: received, or an answer the camera model wrote.
struct MonitorRecord {
    bool answer = false;
    std::string bytes;
    double timeS = 0;
};

// brenlo-monitor --json --answer as the camera that moves, on one kind of line: "pty" (its
// virtual line, kept from one run to the next with --stay), "tcp" or "visca-ip" (--listen on
// loopback), with `options` after --answer.
class ModelCamera {
public:
    ModelCamera(const std::string& kind, std::vector<std::string> options);
    ~ModelCamera();
    // What brenlo-send --device takes.
    const std::string& Device() const { return m_device; }
    // Stops the monitor: every frame it printed, received and answered, in order.
    std::vector<MonitorRecord> Stop();

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_device;
};

// The device the test plays: a pseudo-terminal line whose slave brenlo-send opens, raw from
// the start, so that nothing the test writes is echoed or translated before brenlo-send has
// set the line up.
class DeviceLine : public PtyLine {
public:
    DeviceLine() : PtyLine({.raw = true}) {}
};

} // namespace send_test
