#pragma once
// How a brenlo-send run's results are written, apart from the run: the run hands each step's
// report to every writer of the run as the step ends, then says how the run ended. Each
// writer keeps to one form: text lines or JSON lines on the output (text_writer.cpp,
// json_writer.cpp), a JUnit XML file (junit_writer.cpp), a camera report file
// (camera_report_writer.cpp).

#include "send_steps.h"
#include "step_report.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace send {

// A difference between the unit under test and the reference, or an entry not compared.
struct Noted {
    std::string entry;  // the step's name: "inquiry white_balance", "command power"
    std::string what;
    bool referenceOnly = false;  // an entry of the reference that no step of the run stands for
};

// How a comparison with a reference came out, once every entry is compared.
struct ComparisonEnd {
    std::string reference;           // the reference report's file
    std::vector<Noted> differences;  // in the order of the steps
    std::vector<Noted> notCompared;  // entries of either that the other does not have
};

struct RunEnd {
    int status = 0;
    std::int64_t durationNs = 0;
    const ComparisonEnd* comparison = nullptr;  // --compare only
};

class RunWriter {
public:
    virtual ~RunWriter() = default;
    // One step has run (a stop on the way out too). False when what it writes now could not
    // be written: the run ends with status 5, and Problem() says why.
    virtual bool Step(const send::Step& step, const StepReport& report) = 0;
    // A step of the script that never ran, the run having ended before it.
    virtual void NotRun(const send::Step&) {}
    // The run is over. False when what it writes at the end could not be written.
    virtual bool End(const RunEnd&) { return true; }
    // Why the last write failed, in the operator's words.
    virtual std::string Problem() const { return {}; }
};

// Lines on an output, each flushed as it is written; once one could not be written, every
// line after it is dropped.
class LineOutput {
public:
    explicit LineOutput(std::FILE* out) : m_out(out) {}
    // Writes `text` and a newline; false, with Problem() set, when it could not be written.
    bool Write(const std::string& text);
    const std::string& Problem() const { return m_problem; }

private:
    std::FILE* m_out;
    std::string m_problem;
};

// The run's output on `out`: one text line per step (StepText), and at the end of a
// comparison its differences.
std::unique_ptr<RunWriter> MakeTextWriter(std::FILE* out, int replyTimeoutMs);
// The same as one JSON object per line (StepJson), and at the end of a comparison one object
// with its differences.
std::unique_ptr<RunWriter> MakeJsonWriter(std::FILE* out);

// One step as its text line: the time, the step, the bytes sent, the answers decoded, where
// the camera is, the result with its round trip or its verdict; against a reference, how the
// entry compares. No newline.
std::string StepText(const Step& step, const StepReport& report, int replyTimeoutMs);
// One step as one JSON object. No newline.
std::string StepJson(const Step& step, const StepReport& report);

// What a JUnit file says of the run besides its steps.
struct JUnitRun {
    std::string suite;       // the test suite's name: the script's file, "steps", "camera report"
    std::string line;        // the line opened: "/dev/ttyUSB0", "visca-ip://10.0.0.20"
    std::string protocol;    // "VISCA"
    std::string command;     // the arguments of the run, as given
};
// A writer of the run as JUnit XML to `path`, written whole at the end, replacing the file
// or leaving it as it was; nothing, with `error` naming the file and why, when it cannot be
// made (a folder that is not there, no access).
std::unique_ptr<RunWriter> MakeJUnitWriter(const std::string& path, JUnitRun run, int replyTimeoutMs, std::string& error);

// Whether a file can be made at `path`, found out before anything is sent; a file there is
// left as it is. False with `error` naming the `what` ("JUnit file") and why.
bool CanWriteFile(const std::string& path, const char* what, std::string& error);

// A writer of the camera report made of the run's inquiries and commands to `path`, written
// whole at the end; nothing, with `error` set, when it cannot be made. `report` holds what
// the report says besides its entries (program, os, line type, protocol).
std::unique_ptr<RunWriter> MakeCameraReportWriter(const std::string& path, report::CameraReport report, std::string& error);

} // namespace send
