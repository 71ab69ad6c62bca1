#pragma once
// Reading a serial device through the serial layer's device line, the one the dialog opens:
// for systems without termios (Windows).

#include "monitor_loop.h"
#include "monitor_options.h"
#include "monitor_session.h"

#include <memory>

namespace monitor {

// Opens `options.device` at `options.baud` 8N1 and says so on standard error; nothing, with
// the reason there, when it cannot be opened.
std::unique_ptr<MonitorLine> OpenSerialLayerLine(const MonitorOptions& options);

} // namespace monitor
