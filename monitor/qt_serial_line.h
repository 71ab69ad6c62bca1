#pragma once
// Reading a serial device on Windows, through the serial layer's Win32 line.

#include "monitor_options.h"
#include "monitor_session.h"

#include <atomic>

namespace monitor {

// Runs the monitor on `options.device` until `stop` is set or the device fails; returns the
// exit status.
int RunQtSerialMonitor(const MonitorOptions& options, MonitorSession& session, const std::atomic<bool>& stop);

} // namespace monitor
