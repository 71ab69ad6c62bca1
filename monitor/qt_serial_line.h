#pragma once
// Reading a serial device on Windows, through the serial layer's Win32 line.

#include "monitor_loop.h"
#include "monitor_options.h"

#include <memory>

namespace monitor {

// Opens `options.device` at `options.baud` 8N1 for the monitor's loop; on failure says why on
// standard error and returns nothing.
std::unique_ptr<MonitorLine> OpenWindowsDeviceLine(const MonitorOptions& options);

} // namespace monitor
