#pragma once
// Running the steps of a brenlo-send script on an open line: each frame is written the way the
// dialog writes it (SendHexCommand, SendHexCommandPair), then what comes back is read until
// every question in it has its answer or the reply time-out passes, and judged.

#include "mscomm.h"
#include "send_steps.h"

#include <cstdio>
#include <vector>

namespace send {

// On a VISCA-over-IP line, how long the camera must have sent nothing before a message goes
// (--pace): a camera that drops a request arriving within a few milliseconds of its own reply
// then drops none, and a script costs this at most per message.
inline constexpr int kDefaultPaceMs = 10;

struct RunOptions {
    int replyTimeoutMs = 1000;
    bool json = false;
    int retries = 2;               // times a numbered message that got no answer goes again
    ProtocolSelection protocol{};  // the stops sent on the way out are this protocol's
    int paceMs = kDefaultPaceMs;   // the quiet time before a message on a numbered line
};

// Exit statuses of brenlo-send.
enum ExitStatus {
    kCarriedOut = 0,  // every step carried out, or no answer expected
    kLineFailed = 1,  // the line could not be opened, was lost, or cannot carry a step's frame
    kBadArguments = 2,
    kDeviceError = 3, // the device answered with an error or an exception
    kNoAnswer = 4,    // an answer was expected and none came in time
    kOutputFailed = 5, // the output could not be written (a closed pipe, a full disk)
    // 128 + the signal's number: SIGINT (130) or SIGTERM (143) ended the run
};

// Runs `steps` in order on `comm` (open, keeping its input), printing one line per step on
// `out`; stops at the first step that fails, at a signal (CatchEarlyEnds), or when `out`
// cannot be written. A run that stops early with motions still going sends their stops
// first (StopSteps), each with its line. Returns the exit status.
int RunSteps(const std::vector<Step>& steps, CMSComm& comm, const RunOptions& options, std::FILE* out);

} // namespace send
