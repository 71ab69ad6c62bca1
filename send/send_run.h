#pragma once
// Running the steps of a brenlo-send script on an open line: each frame is written the way the
// dialog writes it (SendHexCommand, SendHexCommandPair), then what comes back is read until
// every question in it has its answer or the reply time-out passes, and judged; a reading asks
// the position inquiries one after the other, and an expectation judges where the camera went.
// The run only runs: each step's report goes to the run's writers (run_writer.h).

#include "camera_report.h"
#include "exit_status.h"
#include "expectations.h"
#include "mscomm.h"
#include "run_writer.h"
#include "send_steps.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace send {

// On a VISCA-over-IP line, how long the camera must have sent nothing before a message goes
// (--pace): a camera that drops a request arriving within a few milliseconds of its own reply
// then drops none, and a script costs this at most per message.
inline constexpr int kDefaultPaceMs = 10;

struct RunOptions {
    int replyTimeoutMs = 1000;
    bool json = false;             // the output writer of RunSteps(..., out) writes JSON lines
    int retries = 2;               // times a numbered message that got no answer goes again
    ProtocolSelection protocol{};  // the stops sent on the way out are this protocol's
    int paceMs = kDefaultPaceMs;   // the quiet time before a message on a numbered line
    int tolerance = kDefaultTolerance;  // how far an axis may go and count as still, in its units
};

// Runs `steps` in order on `comm` (open, keeping its input), handing each step's report to
// `writers`; stops at the first step that fails, at a signal (CatchEarlyEnds), or when a
// writer cannot write. A run that stops early with motions still going sends their stops
// first (StopSteps), each reported as a step. `watched` is the output whose reader going away
// ends a wait at once (null: none). Returns the exit status.
int RunSteps(const std::vector<Step>& steps, CMSComm& comm, const RunOptions& options, std::FILE* watched,
             std::span<RunWriter* const> writers);
// The same with one writer on `out`: text lines, or JSON lines with options.json.
int RunSteps(const std::vector<Step>& steps, CMSComm& comm, const RunOptions& options, std::FILE* out);

// What --report and --compare ask of the camera.
struct ProbeOptions {
    bool moves = false;  // --report-moves: the moves undone at once as well
    // --compare: the reference unit's report, and its file's name as the run names it.
    const report::CameraReport* reference = nullptr;
    std::string referenceName;
};

// Probes the camera on `comm` in the run's protocol (VISCA or PELCO-D): every inquiry of the
// table (the version inquiry first), then, in VISCA, every command that leaves the camera as
// it was by those answers (report::CommandsToTry), each a step of its own whose report holds
// its camera report entry; one that fails is recorded and the probe goes on. Against a
// reference, each entry is compared with the reference's. Returns 0 when the camera answered
// (as the reference does), 6 when it does not answer as the reference does, 4 when it
// answered nothing at all, and as RunSteps for a lost line, a signal or a failed write.
int RunProbe(CMSComm& comm, const RunOptions& options, const ProbeOptions& probe, std::FILE* watched,
             std::span<RunWriter* const> writers);

// The report a probe of this line writes, as far as it is known before the probe: the
// program, the system, the kind of line and the protocol.
report::CameraReport ProbeReport(const std::string& line, const ProtocolSelection& protocol);

} // namespace send
