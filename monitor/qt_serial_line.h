#pragma once
// Reading a serial device through Qt SerialPort, for systems without termios (Windows).

#include "monitor_options.h"
#include "monitor_session.h"

#include <atomic>

namespace monitor {

// Runs the monitor on `options.device` until `stop` is set or the device fails; returns the
// exit status. Needs a QCoreApplication.
int RunQtSerialMonitor(const MonitorOptions& options, MonitorSession& session, const std::atomic<bool>& stop);

} // namespace monitor
