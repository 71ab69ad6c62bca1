#pragma once
// VISCA messages in a byte stream: a header (8x from the controller, y0 from camera y - 8),
// message bytes, and the FF terminator. VISCA has no check: a message is believed by its
// shape alone, so the decoder weighs it after the frames that carry one.

#include "line_frame.h"
#include "reading.h"
#include "visca_message.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace decode {

// What the VISCA messages so far leave expected: an address set's reply, and each camera's
// commands and inquiries that wait for their first answer, so that an inquiry's answer is
// read by the inquiry it answers. The answers are tied as OpenQuestions ties them: an ACK to
// the oldest command without one; an inquiry's answer to the oldest open inquiry; an error
// to the command whose ACK named its socket, or else to the oldest command or inquiry
// without an answer. A question unanswered for kForgetNs is forgotten.
class ViscaExpectation {
public:
    // Notes what `frame` (VISCA) leaves expected and reads it by what was expected before:
    // an address set that comes back with a higher address is the reply (role Answer); an
    // inquiry answer gets the inquiry it answers.
    void Remember(LineFrame& frame) noexcept;

    // OpenQuestions' reply time and time for late answers, by default.
    static constexpr std::int64_t kForgetNs = 5'000'000'000;
    // Questions kept per camera; the oldest go first beyond it.
    static constexpr std::size_t kKept = 8;

private:
    struct Asked {
        std::int64_t timeNs = 0;
        std::array<std::uint8_t, kViscaMaxMessage> inquiry{};
        std::uint8_t inquirySize = 0;  // 0: a command
    };
    struct Camera {
        std::array<Asked, kKept> asked{};  // a ring, oldest at `first`
        std::uint8_t first = 0, count = 0;
        std::uint16_t ackedSockets = 0;    // sockets an ACK named and no completion or error ended

        void Add(const Asked& a) noexcept;
        // Takes the oldest question that `wanted` picks.
        template <class Wanted>
        std::optional<Asked> Take(Wanted wanted) noexcept;
        void Forget(std::int64_t nowNs) noexcept;
    };

    // The address of the last 88 30 0p FF, 0 once its reply was seen.
    std::uint8_t m_addressSet = 0;
    std::array<Camera, 8> m_cameras{};  // index = address 1-7
};

// What the `avail` bytes at `b` (at least one) read as: a message the decoder knows the shape
// of (Valid), the start of one (NeedMore), or none. Inline: the decoder reads every byte
// position this way.
inline Reading ReadVisca(const std::uint8_t* b, std::size_t avail) noexcept
{
    using S = ReadStatus;
    const std::uint8_t head = b[0];
    if (!IsViscaHeader(head))
        return {};
    // Of the messages the shape allows, only these: commands 8x 01 .., inquiries 8x 09 ..,
    // cancels 8x 2p FF, the broadcasts 88 30 0p FF and 88 01 00 01 FF; answers y0 4z FF,
    // y0 5z FF, y0 50 .. FF, y0 6z ee FF, y0 38 FF.
    // `fixed`: the size of a message that has one; else at least `least` bytes.
    S status = S::NeedMore;
    std::size_t fixed = 0, least = kViscaMinMessage, size = 0;
    if (avail >= 2) {
        const std::uint8_t m = b[1];
        if (head < kViscaBroadcast) {
            if (m == 0x01 || m == 0x09)
                least = 5;
            else if ((m & 0xF0) == 0x20)
                fixed = 3;
            else
                status = S::NoMatch;
        } else if (head == kViscaBroadcast) {
            if (m == 0x30)
                fixed = 4;
            else if (m == 0x01)
                fixed = 5;
            else
                status = S::NoMatch;
        } else if ((m & 0xF0) == 0x40 || m == 0x38 || ((m & 0xF0) == 0x50 && m != 0x50)) {
            fixed = 3;
        } else if ((m & 0xF0) == 0x60) {
            fixed = 4;
        } else if (m != 0x50) {
            status = S::NoMatch;
        }
    }
    if (status != S::NoMatch) {
        const ViscaCut cut = CutViscaMessage({b, avail}, fixed != 0 ? fixed : kViscaMaxMessage);
        if (cut.kind == ViscaCut::Whole) {
            size = cut.size;
            const bool fits = (fixed != 0 ? size == fixed : size >= least) &&
                              !(head == kViscaBroadcast && fixed == 5 && !(b[2] == 0x00 && b[3] == 0x01));
            status = fits ? S::Valid : S::NoMatch;
        } else {
            status = cut.kind == ViscaCut::Partial ? S::NeedMore : S::NoMatch;
        }
    }
    if (status != S::Valid)
        size = 0;
    return {status, status == S::NoMatch ? LineProtocol::Unknown : LineProtocol::Visca, FrameRole::Request, 0, size};
}

} // namespace decode
