#pragma once
// visca-ip://HOST[:PORT]: VISCA over IP. Every VISCA message goes as one datagram with the
// 8-byte header; a frame of several messages as several datagrams. A frame that is not made
// of whole VISCA messages (a Modbus frame for the infrared module) is refused before anything
// is sent. Each open sends the control command RESET and waits for the camera's reply; the
// first message after it carries sequence number 0, each next one more. The camera's replies
// (acknowledge, completion) are read; TakeInput gives their payloads.

#include "udp_line.h"

#include <cstdint>

class ViscaIpLine : public UdpLine {
public:
    using UdpLine::UdpLine;

protected:
    SerialProblem Greet(const QDeadlineTimer& deadline) override;
    void Received(std::span<const std::uint8_t> datagram) override;
    std::vector<Datagram> Encode(const CommandFrame& frame) override;

private:
    std::uint32_t m_sequence = 0;
    bool m_resetAnswered = false;
};
