#pragma once
// Reading the line on Linux and other POSIX systems: a serial device through termios, or the
// master side of a pseudo-terminal pair that a sender opens as if it were a serial port.

#include "monitor_options.h"
#include "monitor_session.h"

namespace monitor {

// Runs the monitor until the line ends or a signal arrives; returns the exit status.
int RunPosixMonitor(const MonitorOptions& options, MonitorSession& session);

} // namespace monitor
