#pragma once
// The devices on the line as far as answering goes: one VISCA camera (address 1 until an
// address set broadcast says otherwise) and the infrared module at Modbus unit 1. The
// camera keeps a little state for its inquiry answers: power, zoom, focus and its mode, and
// pan/tilt position. Frames that no device answers (PELCO, other addresses, answers themselves,
// frames whose check fails) get no answer.

#include "line_frame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace decode {

struct TimedAnswer {
    std::int64_t dueNs;              // on the clock of the frames' timeNs
    std::vector<std::uint8_t> bytes; // one whole answer frame
};

class CameraModel {
public:
    // `delayNs`: from a frame to its first answer, and from an ACK to its completion.
    // `viscaError`: when set, every VISCA command is answered with this error code instead of
    // ACK and completion (inquiries and broadcasts are still answered).
    CameraModel(std::int64_t delayNs, std::optional<std::uint8_t> viscaError);

    // The answers to one record from the line, each with the time it is due, in order.
    std::vector<TimedAnswer> AnswersTo(const LineFrame& frame);
    // A VISCA message that reached the camera unreadable (a VISCA-over-IP datagram whose
    // payload is no whole message, or not as long as its header says), at `timeNs`: answered
    // with a syntax error, whatever --answer-error says, since no command was read.
    std::vector<TimedAnswer> AnswersToUnreadable(std::int64_t timeNs) const;
    // The sender has gone and the completions it was owed are not sent: its commands hold
    // no socket any more. What they changed (power, zoom, position) stays.
    void SenderGone();

private:
    using Bytes = std::vector<std::uint8_t>;

    void Visca(const LineFrame& frame, std::vector<TimedAnswer>& out);
    void ViscaCommand(const LineFrame& frame, std::uint8_t from, std::vector<TimedAnswer>& out);
    std::optional<Bytes> ViscaInquiry(const LineFrame& frame, std::uint8_t from) const;
    void Modbus(const LineFrame& frame, std::vector<TimedAnswer>& out) const;
    void Drive(const LineFrame& frame);
    std::uint8_t From() const;
    Bytes SyntaxError() const;
    int ZoomAt(std::int64_t timeNs) const;

    std::int64_t m_delayNs;
    std::optional<std::uint8_t> m_viscaError;
    int m_address = 1;
    bool m_powerOn = true;
    int m_zoomAt = 0;            // zoom position at m_zoomSinceNs: 0 wide ... 0x4000 tele
    std::int64_t m_zoomSinceNs = 0;
    int m_zoomSpeed = 0;         // signed, position units per second; 0 when not driving
    int m_focus = 0x1000;
    bool m_autoFocus = true;
    std::int16_t m_pan = 0;
    std::int16_t m_tilt = 0;
    // When each of the two command sockets is free again (its completion goes out).
    std::array<std::int64_t, 2> m_socketFreeNs{};
};

} // namespace decode
