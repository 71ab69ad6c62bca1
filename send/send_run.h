#pragma once
// Running the steps of a brenlo-send script on an open line: each frame is written the way the
// dialog writes it (SendHexCommand, SendHexCommandPair), then what comes back is read until
// every question in it has its answer or the reply time-out passes, and judged.

#include "mscomm.h"
#include "send_steps.h"

#include <cstdio>
#include <vector>

namespace send {

struct RunOptions {
    int replyTimeoutMs = 1000;
    bool json = false;
};

// Exit statuses of brenlo-send.
enum ExitStatus {
    kCarriedOut = 0,  // every step carried out, or no answer expected
    kLineFailed = 1,  // the line could not be opened, was lost, or cannot carry a step's frame
    kBadArguments = 2,
    kDeviceError = 3, // the device answered with an error or an exception
    kNoAnswer = 4,    // an answer was expected and none came in time
    kOutputFailed = 5, // the report could not be written; no further step was sent
};

// Runs `steps` in order on `comm` (open, keeping its input), printing one line per step on
// `out`; stops at the first step that fails, or whose line cannot be written to `out`.
// Returns the exit status.
int RunSteps(const std::vector<Step>& steps, CMSComm& comm, const RunOptions& options, std::FILE* out);

} // namespace send
