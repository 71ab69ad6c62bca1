#pragma once
// The monitor as a VISCA-over-IP camera, as far as the datagrams go: reads each datagram's
// header, checks its payload length and sequence number, and answers the control messages.
// No I/O. What the camera answers to the VISCA messages themselves comes from the one camera
// model (answer_mode.h): each answer goes back in a reply datagram (payload type 01 11)
// carrying the sequence number of the datagram it answers, the tag of MessageContext.
//
// RESET gets its control reply (02 01, payload 01), and the next message is expected to
// carry sequence number 0. A command or inquiry whose payload is no whole VISCA message, or
// not as long as its header says, is marked unreadable: the camera answers a syntax error.

#include "monitor_session.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace monitor {

class ViscaIpFarEnd {
public:
    using Datagram = std::vector<std::uint8_t>;

    struct Result {
        // The VISCA bytes to decode (the payload), or none for a control message or a
        // datagram too short for a header.
        std::span<const std::uint8_t> payload;
        bool decode = false;
        // Beside each record of the payload: text "[visca-ip 01 00 command seq 5]", and the
        // JSON member "visca_ip":{...}; the answers' tag is the sequence number.
        MessageContext message;
        // For a datagram that is not decoded: a notice instead.
        std::string notice;
        // Control replies, sent at once.
        std::vector<Datagram> replies;
    };

    Result OnDatagram(std::span<const std::uint8_t> datagram);

    // An answer of the camera to the message tagged `sequence`, as its reply datagram.
    static Datagram Reply(std::span<const std::uint8_t> answer, std::uint32_t sequence);

private:
    std::optional<std::uint32_t> m_expected; // the sequence number the next message should carry
};

} // namespace monitor
