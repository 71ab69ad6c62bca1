#include "visca_recogniser.h"

#include <algorithm>

namespace decode {

void ViscaExpectation::Remember(LineFrame& f) noexcept
{
    const std::uint8_t* b = f.data.data();
    const std::uint8_t head = b[0];
    if (head == kViscaBroadcast && b[1] == 0x30) {
        // The last camera sends the address set on with the address after its own.
        if (m_addressSet != 0 && b[2] > m_addressSet) {
            f.role = FrameRole::Answer;
            m_addressSet = 0;
        } else {
            m_addressSet = b[2];
        }
    } else if (head < kViscaBroadcast && IsViscaInquiry(f.bytes())) {
        const auto camera = static_cast<std::size_t>(ViscaHeaderAddress(head));
        std::copy(b, b + f.size, m_inquiry[camera].begin());
        m_inquirySize[camera] = static_cast<std::uint8_t>(f.size);
    } else if (IsViscaCameraHeader(head) && b[1] == 0x50 && f.size > 3) {
        const auto camera = static_cast<std::size_t>(ViscaHeaderAddress(head));
        std::copy(m_inquiry[camera].begin(), m_inquiry[camera].end(), f.inquiry.begin());
        f.inquirySize = m_inquirySize[camera];
        m_inquirySize[camera] = 0;
    }
}

} // namespace decode
