#pragma once
// What passes a line, heard through CMSComm's tap, as the dialog's line log hears it: the tap's
// calls in order, "sent 81 ... FF", and "received ..." for the bytes that came between two
// frames, however many calls brought them.

#include "hex_command.h"
#include "mscomm.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <cstddef>
#include <string>
#include <vector>

class Heard {
public:
    CMSComm::Tap Tap()
    {
        return {[this](std::span<const std::uint8_t> bytes) {
                    if (m_events.empty() || m_events.back().rfind("received", 0) != 0)
                        m_events.push_back("received");
                    m_events.back() += " " + BytesToHexText(bytes);
                    m_received += bytes.size();
                },
                [this](const CommandFrame& frame) { m_events.push_back("sent " + BytesToHexText(frame)); }};
    }
    const std::vector<std::string>& Events() const { return m_events; }

    // Runs the event loop until `count` bytes have been received in all (20 s at most).
    bool RunUntilReceived(std::size_t count)
    {
        const QDeadlineTimer deadline(20000);
        while (m_received < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return m_received >= count;
    }

private:
    std::vector<std::string> m_events;
    std::size_t m_received = 0;
};
