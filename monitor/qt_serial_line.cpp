#include "qt_serial_line.h"

#include "line_settings.h"
#include "serial_error.h"
#include "win32_line.h"

#include <cstdio>

namespace monitor {

int RunQtSerialMonitor(const MonitorOptions& options, MonitorSession& session, const std::atomic<bool>& stop)
{
    Win32Line line(options.device, true);
    LineSettings settings;
    settings.baud = options.baud;
    const SerialProblem failed = line.Open(settings);
    if (failed.IsSet()) {
        std::fprintf(stderr, "brenlo-monitor: cannot open %s\n", EnglishText(failed).c_str());
        return 1;
    }
    std::fprintf(stderr, "brenlo-monitor: reading %s at %d 8N1\n", options.device.c_str(), options.baud);
    // Short waits, so that Ctrl-C (which only sets `stop`) ends the loop promptly.
    constexpr int kPollMs = 50;
    try {
        while (!stop.load() && session.OutputOk()) {
            const int idle = session.IdleWaitMs();
            const int wait = idle < 0 || idle > kPollMs ? kPollMs : idle;
            const CommandFrame data = line.TakeInput(wait);
            if (!data.empty())
                session.OnBytes({data.data(), data.size()});
            else
                session.OnQuiet();
            for (const DueAnswer& answer : session.TakeDueAnswers()) {
                try {
                    line.Write(CommandFrame(answer.bytes.begin(), answer.bytes.end()));
                } catch (const SerialError& e) {
                    if (e.Problem().fault == SerialFault::DeviceRemoved)
                        throw;
                    std::fprintf(stderr, "brenlo-monitor: an answer could not be written: %s\n", e.what());
                }
            }
        }
    } catch (const SerialError& e) {
        std::fprintf(stderr, "brenlo-monitor: reading %s failed: %s\n", options.device.c_str(), e.what());
        session.Finish();
        return 3;
    }
    session.Finish();
    return 0;
}

} // namespace monitor
