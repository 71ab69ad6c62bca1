#include "qt_serial_line.h"

#include "line_settings.h"
#include "serial_error.h"
#include "win32_line.h"

#include <cstdio>

namespace monitor {

namespace {

class WindowsDeviceLine : public MonitorLine {
public:
    explicit WindowsDeviceLine(const std::string& device) : m_line(device, true), m_device(device) {}

    SerialProblem Open(int baud)
    {
        LineSettings settings;
        settings.baud = baud;
        return m_line.Open(settings);
    }

    Read ReadInto(MonitorSession& session, int waitMs) override
    {
        // Short waits at the most, so that Ctrl-C (which only sets a flag) ends the loop promptly.
        constexpr int kPollMs = 50;
        try {
            const CommandFrame data = m_line.TakeInput(waitMs < 0 || waitMs > kPollMs ? kPollMs : waitMs);
            if (data.empty())
                return StopFlag().load() ? Read::Stopped : Read::Nothing;
            session.OnBytes({data.data(), data.size()});
            return Read::Bytes;
        } catch (const SerialError& e) {
            std::fprintf(stderr, "brenlo-monitor: reading %s failed: %s\n", m_device.c_str(), e.what());
            return Read::Failed;
        }
    }

    void WriteAnswer(const DueAnswer& answer) override
    {
        try {
            m_line.Write(CommandFrame(answer.bytes.begin(), answer.bytes.end()));
        } catch (const SerialError& e) {
            std::fprintf(stderr, "brenlo-monitor: an answer could not be written: %s\n", e.what());
        }
    }

private:
    Win32Line m_line;
    std::string m_device;
};

} // namespace

std::unique_ptr<MonitorLine> OpenWindowsDeviceLine(const MonitorOptions& options)
{
    auto line = std::make_unique<WindowsDeviceLine>(options.device);
    const SerialProblem failed = line->Open(options.baud);
    if (failed.IsSet()) {
        std::fprintf(stderr, "brenlo-monitor: cannot open %s\n", EnglishText(failed).c_str());
        return nullptr;
    }
    std::fprintf(stderr, "brenlo-monitor: reading %s at %d 8N1\n", options.device.c_str(), options.baud);
    return line;
}

} // namespace monitor
