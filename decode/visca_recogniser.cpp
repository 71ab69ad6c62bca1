#include "visca_recogniser.h"

#include <algorithm>

namespace decode {

void ViscaExpectation::Camera::Add(const Asked& a) noexcept
{
    if (count == kKept) {
        first = static_cast<std::uint8_t>((first + 1) % kKept);
        --count;
    }
    asked[(first + count) % kKept] = a;
    ++count;
}

template <class Wanted>
std::optional<ViscaExpectation::Asked> ViscaExpectation::Camera::Take(Wanted wanted) noexcept
{
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::size_t at = (first + i) % kKept;
        if (!wanted(asked[at]))
            continue;
        const Asked taken = asked[at];
        // The ones after it move up one place.
        for (std::uint8_t j = i; j + 1 < count; ++j)
            asked[(first + j) % kKept] = asked[(first + j + 1) % kKept];
        --count;
        return taken;
    }
    return std::nullopt;
}

void ViscaExpectation::Camera::Forget(std::int64_t nowNs) noexcept
{
    while (count > 0 && nowNs - asked[first].timeNs > kForgetNs) {
        first = static_cast<std::uint8_t>((first + 1) % kKept);
        --count;
    }
}

void ViscaExpectation::Remember(LineFrame& f) noexcept
{
    const std::uint8_t* b = f.data.data();
    const std::uint8_t head = b[0];
    if (head == kViscaBroadcast) {
        if (b[1] != 0x30)
            return;
        // The last camera sends the address set on with the address after its own.
        if (m_addressSet != 0 && b[2] > m_addressSet) {
            f.role = FrameRole::Answer;
            m_addressSet = 0;
        } else {
            m_addressSet = b[2];
        }
        return;
    }
    Camera& camera = m_cameras[static_cast<std::size_t>(ViscaHeaderAddress(head))];
    camera.Forget(f.timeNs);
    if (head < kViscaBroadcast) {
        // A command 8x 01 .. or an inquiry 8x 09 ..; a cancel is answered from an ACKed socket.
        if (b[1] != 0x01 && b[1] != 0x09)
            return;
        Asked a;
        a.timeNs = f.timeNs;
        if (b[1] == 0x09) {
            std::copy(b, b + f.size, a.inquiry.begin());
            a.inquirySize = static_cast<std::uint8_t>(f.size);
        }
        camera.Add(a);
        return;
    }
    const std::uint8_t kind = b[1] & 0xF0, socket = b[1] & 0x0F;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << socket);
    if (kind == 0x40) {
        camera.Take([](const Asked& a) { return a.inquirySize == 0; });
        camera.ackedSockets |= bit;
    } else if (kind == 0x50 && f.size == 3) {
        camera.ackedSockets &= static_cast<std::uint16_t>(~bit);
    } else if (kind == 0x50) {
        if (const auto a = camera.Take([](const Asked& a) { return a.inquirySize != 0; })) {
            std::copy(a->inquiry.begin(), a->inquiry.end(), f.inquiry.begin());
            f.inquirySize = a->inquirySize;
        }
    } else if (kind == 0x60) {
        // An error ends the command in its socket, or else answers the oldest question.
        if (camera.ackedSockets & bit)
            camera.ackedSockets &= static_cast<std::uint16_t>(~bit);
        else
            camera.Take([](const Asked&) { return true; });
    }
}

} // namespace decode
