#pragma once
// The monitor as a VISCA-over-IP camera, as far as the datagrams go: reads each datagram's
// header, checks its payload length and sequence number, and answers the control messages.
// No I/O. What the camera answers to the VISCA messages themselves comes from the one camera
// model (answer_mode.h): each answer goes back in a reply datagram (payload type 01 11)
// carrying the sequence number of the datagram it answers, the tag of MessageContext.
//
// RESET gets its control reply (02 01, payload 01); the message after it may carry any
// number, and each one after that the next. A message whose number repeats the last one's is
// a repeat of a message the camera has had: it is shown as one and answered with the control
// error 0F 01 (sequence number abnormal), never carried out again; so is one whose number goes
// back. A number that skips ahead is shown as a mismatch (messages were lost on the way) and
// carried out. A command or inquiry whose payload is no whole VISCA message, or not as long as
// its header says, is marked unreadable: the camera answers a syntax error.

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
        // Control replies and errors, sent at once.
        std::vector<Datagram> replies;
    };

    Result OnDatagram(std::span<const std::uint8_t> datagram);

    // An answer of the camera to the message tagged `sequence`, as its reply datagram; none
    // for an answer longer than a VISCA-over-IP payload can be.
    static std::optional<Datagram> Reply(std::span<const std::uint8_t> answer, std::uint32_t sequence);

private:
    std::optional<std::uint32_t> m_last; // the highest number since the RESET; none right after it
};

} // namespace monitor
