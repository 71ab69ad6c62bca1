#pragma once
// visca-ip://HOST[:PORT]: VISCA over IP. Every VISCA message goes as one datagram with the
// 8-byte header; a frame of several messages as several datagrams. A frame that is not made
// of whole VISCA messages (a Modbus frame for the infrared module) is refused before anything
// is sent. Each open sends the control command RESET, again every kResendWaitMs, until the
// camera's control reply 01 comes (any other datagram is no answer to it), within the open's
// 3 s. Messages are numbered from 1 at every open, the RESET included, so that the first
// message after it carries 2: a camera that takes the RESET's number as the last one seen
// wants the next to be higher. A line that keeps its input gives TakeInput the payloads of
// the reply datagrams, and GetNumberedLine every datagram with its header.

#include "numbered_line.h"
#include "udp_line.h"

#include <cstdint>
#include <deque>

class ViscaIpLine : public UdpLine, public NumberedLine {
public:
    ViscaIpLine(LineAddress address, bool keepInput) : UdpLine(std::move(address), keepInput) {}

    CommandFrame TakeInput(int waitMs) override;
    NumberedLine* Numbered() override { return this; }

    std::vector<NumberedMessage> TakeSent() override;
    std::vector<NumberedMessage> TakeReceived(int waitMs) override;
    void Resend(const NumberedMessage& message) override;
    bool Reset(int waitMs) override;

protected:
    SerialProblem Greet(const QDeadlineTimer& deadline) override;
    void Received(std::span<const std::uint8_t> datagram) override;
    std::vector<Datagram> Encode(const CommandFrame& frame) override;

private:
    // Sends RESET and waits for its control reply until `deadline`, sending it again every
    // kResendWaitMs. False, with `unreachable` set when the far end answered "port
    // unreachable", when none came.
    bool AwaitResetAck(const QDeadlineTimer& deadline, bool& unreachable);

    std::uint32_t m_sequence = 1;
    bool m_resetAnswered = false;
    std::deque<NumberedMessage> m_received;
    std::vector<NumberedMessage> m_sent;
};
