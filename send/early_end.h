#pragma once
// What ends a run before its last step: SIGINT or SIGTERM. The first asks the run to stop
// (it sends the stop of every motion it set going, then ends with 128 + the signal's number);
// a second ends the program at once, with the same status. A reader of standard output that
// has gone shows as a failed write (EPIPE), not as SIGPIPE, and a file-size limit as one
// (EFBIG), not as SIGXFSZ.

namespace send {

// Installs the handlers; call once, before the line opens.
void CatchEarlyEnds();

// The signal asked for so far, or 0.
int PendingSignal() noexcept;

} // namespace send
