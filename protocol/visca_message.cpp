#include "visca_message.h"

std::size_t ViscaMessageLength(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.empty() || !IsViscaControllerHeader(bytes[0]))
        return 0;
    const ViscaCut cut = CutViscaMessage(bytes);
    return cut.kind == ViscaCut::Whole ? cut.size : 0;
}

std::optional<int> ViscaNibbles(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) noexcept
{
    if (count > 7 || at > bytes.size() || bytes.size() - at < count)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (bytes[i] > 0x0F)
            return std::nullopt;
        value = value << 4 | bytes[i];
    }
    return value;
}

void AppendViscaNibbles(std::vector<std::uint8_t>& out, int value)
{
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0x0F));
}
