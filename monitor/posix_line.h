#pragma once
// Reading the line on Linux and other POSIX systems: a serial device through termios, or the
// master side of a pseudo-terminal pair that a sender opens as if it were a serial port.

#include "monitor_loop.h"
#include "monitor_options.h"
#include "monitor_session.h"

#include <memory>

namespace monitor {

// Opens the device or makes the virtual line, says so (the virtual line's path is the first
// line of the output); nothing, with the reason on standard error, when that fails.
// `options` must outlive the line.
std::unique_ptr<MonitorLine> OpenPosixLine(const MonitorOptions& options, MonitorSession& session);

} // namespace monitor
