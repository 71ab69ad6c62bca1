#pragma once
// The monitor as a VISCA-over-IP camera: reads each datagram's header, checks its payload
// length and sequence number, and makes the replies a camera sends. No I/O.
//
// Replies: a command gets an acknowledge (90 41 FF) and then a completion (90 51 FF), each a
// datagram of payload type 01 11 with the command's sequence number; a command that is no
// whole VISCA message gets a syntax error (90 60 02 FF); RESET gets its control reply
// (02 01, payload 01), and the next message is expected to carry sequence number 0.
// Inquiries are shown and not answered: what a camera would report is no business of a
// monitor.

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
        // JSON member "visca_ip":{...}. For a datagram that is not decoded: a notice instead.
        std::string noteText;
        std::string noteJson;
        std::string notice;
        std::vector<Datagram> replies;
    };

    Result OnDatagram(std::span<const std::uint8_t> datagram);

private:
    std::optional<std::uint32_t> m_expected; // the sequence number the next message should carry
};

} // namespace monitor
