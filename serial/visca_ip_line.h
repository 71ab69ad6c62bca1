#pragma once
// visca-ip://HOST[:PORT]: VISCA over IP. Every VISCA message goes as one datagram with the
// 8-byte header; a frame of several messages as several datagrams. A frame that is not made
// of whole VISCA messages (a Modbus frame for the infrared module) is refused before anything
// is sent. Each open sends the control command RESET, again every kResendWaitMs, until the
// camera's control reply 01 comes (any other datagram is no answer to it), within the open's
// 3 s. Messages are numbered from 1 at every open, the RESET included, so that the first
// message after it carries 2: a camera that takes the RESET's number as the last one seen
// wants the next to be higher. A line that keeps its input gives TakeInput the payloads of
// the reply datagrams, and GetNumberedLine every datagram with its header. A quiet time set
// (SetQuietTime) holds each message back until the camera has been quiet that long.

#include "numbered_line.h"
#include "udp_line.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

class ViscaIpLine : public UdpLine, public NumberedLine {
public:
    ViscaIpLine(LineAddress address, bool keepInput) : UdpLine(std::move(address), keepInput) {}

    CommandFrame TakeInput(int waitMs) override;
    void Write(const CommandFrame& frame) override;
    NumberedLine* Numbered() override { return this; }

    std::vector<NumberedMessage> TakeSent() override;
    std::vector<NumberedMessage> TakeReceived(int waitMs) override;
    void Resend(const NumberedMessage& message) override;
    bool Reset(int waitMs) override;
    void SetQuietTime(int quietMs) override { m_quietMs = quietMs; }

protected:
    SerialProblem Greet(const QDeadlineTimer& deadline) override;
    void Received(std::span<const std::uint8_t> datagram) override;
    std::vector<Datagram> Encode(const CommandFrame& frame) override;

private:
    // Sends RESET and waits for its control reply until `deadline`, sending it again every
    // kResendWaitMs. False, with `unreachable` set when the far end answered "port
    // unreachable", when none came.
    bool AwaitResetAck(const QDeadlineTimer& deadline, bool& unreachable);
    // Waits for the quiet time after the last datagram that came; false when the far end
    // answered "port unreachable" meanwhile.
    bool AwaitQuiet();

    std::uint32_t m_sequence = 1;
    int m_quietMs = 0;
    std::optional<std::chrono::steady_clock::time_point> m_lastHeard;  // the last datagram's arrival
    bool m_resetAnswered = false;
    std::deque<NumberedMessage> m_received;
    std::vector<NumberedMessage> m_sent;
};
