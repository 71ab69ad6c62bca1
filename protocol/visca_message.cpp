#include "visca_message.h"

std::size_t ViscaMessageLength(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.empty() || !IsViscaControllerHeader(bytes[0]))
        return 0;
    const ViscaCut cut = CutViscaMessage(bytes);
    return cut.kind == ViscaCut::Whole ? cut.size : 0;
}
