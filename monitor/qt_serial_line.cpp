#include "qt_serial_line.h"

#include "comm_line.h"
#include "line_address.h"

#include <cstdio>

namespace monitor {

namespace {

class SerialLayerLine : public MonitorLine {
public:
    SerialLayerLine(std::unique_ptr<CommLine> line, std::string device) : m_line(std::move(line)), m_device(std::move(device)) {}

    Read ReadInto(MonitorSession& session, int waitMs) override
    {
        try {
            const CommandFrame data = m_line->TakeInput(StopPollWaitMs(waitMs));
            if (data.empty())
                return Read::Nothing;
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
            m_line->Write(CommandFrame(answer.bytes.begin(), answer.bytes.end()));
        } catch (const SerialError& e) {
            std::fprintf(stderr, "brenlo-monitor: an answer could not be written: %s\n", e.what());
        }
    }

private:
    std::unique_ptr<CommLine> m_line;
    std::string m_device;
};

} // namespace

std::unique_ptr<MonitorLine> OpenSerialLayerLine(const MonitorOptions& options)
{
    // Input kept: the line is opened for reading (and writing: the answers).
    std::unique_ptr<CommLine> line = MakeCommLine(LineAddress{LineKind::Device, options.device, {}, 0}, true);
    LineSettings settings;
    settings.baud = options.baud;
    if (const SerialProblem failed = line->Open(settings); failed.IsSet()) {
        std::fprintf(stderr, "brenlo-monitor: cannot open %s\n", EnglishText(failed).c_str());
        return nullptr;
    }
    std::fprintf(stderr, "brenlo-monitor: reading %s at %d 8N1\n", options.device.c_str(), options.baud);
    return std::make_unique<SerialLayerLine>(std::move(line), options.device);
}

} // namespace monitor
