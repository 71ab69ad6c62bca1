#pragma once
// The one reading loop of the monitor, whatever the line: each kind of line (a device or the
// virtual line, a TCP or RFC 2217 stream, UDP or VISCA-over-IP datagrams) is a MonitorLine
// that waits for its sender and hands what came to the session; the loop decides what follows
// (quiet, answers due, a sender that has gone) the same way for all of them.

#include "answer_mode.h"
#include "monitor_session.h"

namespace monitor {

class MonitorLine {
public:
    enum class Read {
        Bytes,      // something came from the sender and went to the session
        Nothing,    // the wait ended without anything from the sender
        Held,       // the line did not read: the sender has not taken its answers yet
        SenderGone, // the sender has gone; the line serves the next one
        Ended,      // the line has ended: the monitor ends, status 0
        Failed,     // the line failed, said on standard error: status 3
        Stopped,    // Ctrl-C or SIGTERM
    };

    virtual ~MonitorLine() = default;
    // Waits up to `waitMs` (-1: as long as it takes) for the sender and hands what came to
    // `session`: its bytes or messages, and notices such as the line settings asked for.
    virtual Read ReadInto(MonitorSession& session, int waitMs) = 0;
    // Writes one answer back to the sender; a failure is said on standard error, not fatal.
    virtual void WriteAnswer(const DueAnswer& answer) = 0;
};

// Ctrl-C and SIGTERM end the monitor cleanly: they set a flag the loop looks at between waits
// and, on POSIX systems, make StopWakeFd readable, so that a line that polls it wakes at once.
// A closed standard output, and one that meets a file-size limit, become write errors.
bool InstallStopSignals();
// -1 where there is none (Windows).
int StopWakeFd() noexcept;
// How long a line that cannot wait on StopWakeFd may wait at once for `waitMs` (negative: no
// end): at most 50 ms, so that it looks at the stop flag often enough.
int StopPollWaitMs(int waitMs) noexcept;

// Reads `line` until it ends, fails, a signal stops it or the output fails; returns the exit
// status (0, or 3 when the line failed). Whatever was owed to a sender that has gone is
// dropped, so that no answer meant for it reaches the next sender.
int RunMonitorLoop(MonitorLine& line, MonitorSession& session);

} // namespace monitor
