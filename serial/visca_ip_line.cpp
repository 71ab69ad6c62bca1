#include "visca_ip_line.h"

#include "visca_ip_codec.h"

SerialProblem ViscaIpLine::Greet(const QDeadlineTimer& deadline)
{
    m_resetAnswered = false;
    // The camera ignores the sequence number of a RESET.
    const std::uint8_t reset[] = {visca_ip::kReset};
    Send(visca_ip::MakeDatagram(visca_ip::kControl, 0, reset));
    while (!m_resetAnswered) {
        if (!Pump(static_cast<int>(deadline.remainingTime())))
            return {SerialFault::ConnectionRefused, Address().value, {}, 0, {}};
        if (deadline.hasExpired() && !m_resetAnswered)
            return {SerialFault::NoAnswer, Address().value, {}, kOpenTimeoutMs / 1000, {}};
    }
    m_sequence = 0;
    return {};
}

void ViscaIpLine::Received(std::span<const std::uint8_t> datagram)
{
    const auto header = visca_ip::ReadHeader(datagram);
    if (!header)
        return;
    const auto payload = datagram.subspan(visca_ip::kHeaderSize);
    if (header->payloadType == visca_ip::kControlReply)
        m_resetAnswered = true;
    else if (header->payloadType == visca_ip::kReply)
        Keep(payload);
}

std::vector<UdpLine::Datagram> ViscaIpLine::Encode(const CommandFrame& frame)
{
    const auto messages = visca_ip::SplitViscaMessages(frame);
    if (!messages)
        throw SerialError({SerialFault::NotViscaMessages, Address().value, {}, 0, {}});
    std::vector<Datagram> datagrams;
    for (const auto& m : *messages)
        datagrams.push_back(visca_ip::MakeDatagram(visca_ip::PayloadTypeFor(m), m_sequence++, m));
    return datagrams;
}
