#include "visca_message.h"

std::size_t ViscaMessageLength(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.empty() || !IsViscaMessageHeader(bytes[0]))
        return 0;
    const std::size_t end = bytes.size() < kViscaMaxMessage ? bytes.size() : kViscaMaxMessage;
    for (std::size_t i = 1; i < end; ++i) {
        if (bytes[i] & 0x80)
            return bytes[i] == kViscaTerminator && i + 1 >= kViscaMinMessage ? i + 1 : 0;
    }
    return 0;
}
