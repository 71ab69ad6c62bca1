#include "visca_ip_codec.h"

#include "hex_command.h"
#include "visca_message.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace visca_ip {

std::vector<std::uint8_t> MakeDatagram(std::uint16_t payloadType, std::uint32_t sequence,
                                       std::span<const std::uint8_t> payload)
{
    if (payload.size() > kMaxPayload)
        throw std::length_error("a VISCA-over-IP payload of " + std::to_string(payload.size()) + " bytes: "
                                + std::to_string(kMaxPayload) + " at the most");
    const auto length = static_cast<std::uint16_t>(payload.size());
    const std::uint8_t header[kHeaderSize] = {
        static_cast<std::uint8_t>(payloadType >> 8), static_cast<std::uint8_t>(payloadType),
        static_cast<std::uint8_t>(length >> 8),      static_cast<std::uint8_t>(length),
        static_cast<std::uint8_t>(sequence >> 24),   static_cast<std::uint8_t>(sequence >> 16),
        static_cast<std::uint8_t>(sequence >> 8),    static_cast<std::uint8_t>(sequence),
    };
    std::vector<std::uint8_t> d(kHeaderSize + payload.size());
    std::copy(std::begin(header), std::end(header), d.begin());
    std::copy(payload.begin(), payload.end(), d.begin() + kHeaderSize);
    return d;
}

std::optional<Header> ReadHeader(std::span<const std::uint8_t> d)
{
    if (d.size() < kHeaderSize)
        return std::nullopt;
    Header h;
    h.payloadType = static_cast<std::uint16_t>((d[0] << 8) | d[1]);
    h.payloadLength = static_cast<std::uint16_t>((d[2] << 8) | d[3]);
    h.sequence = (std::uint32_t{d[4]} << 24) | (std::uint32_t{d[5]} << 16) | (std::uint32_t{d[6]} << 8) | d[7];
    return h;
}

const char* PayloadTypeName(std::uint16_t t) noexcept
{
    switch (t) {
    case kCommand: return "command";
    case kInquiry: return "inquiry";
    case kReply: return "reply";
    case kDeviceSetting: return "device setting";
    case kControl: return "control";
    case kControlReply: return "control reply";
    default: return "unknown";
    }
}

bool IsResetAck(std::uint16_t payloadType, std::span<const std::uint8_t> payload) noexcept
{
    return payloadType == kControlReply && payload.size() == 1 && payload[0] == kResetAck;
}

std::optional<std::uint8_t> ControlErrorCode(std::uint16_t payloadType, std::span<const std::uint8_t> payload) noexcept
{
    if ((payloadType != kControl && payloadType != kControlReply) || payload.size() != 2 || payload[0] != kControlError)
        return std::nullopt;
    return payload[1];
}

std::string PayloadTypeBytes(std::uint16_t payloadType)
{
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(payloadType >> 8), static_cast<std::uint8_t>(payloadType)};
    return BytesToHexText(bytes);
}

std::string ControlErrorText(std::uint8_t code)
{
    switch (code) {
    case kSequenceAbnormal: return "sequence number abnormal";
    case kMessageAbnormal: return "message abnormal";
    default: {
        const std::uint8_t bytes[] = {kControlError, code};
        return "control error " + BytesToHexText(bytes);
    }
    }
}

std::uint16_t PayloadTypeFor(std::span<const std::uint8_t> message) noexcept
{
    return IsViscaInquiry(message) ? kInquiry : kCommand;
}

std::optional<std::vector<std::span<const std::uint8_t>>> SplitViscaMessages(std::span<const std::uint8_t> frame)
{
    std::vector<std::span<const std::uint8_t>> messages;
    while (!frame.empty()) {
        const std::size_t n = ViscaMessageLength(frame);
        if (n == 0)
            return std::nullopt;
        messages.push_back(frame.first(n));
        frame = frame.subspan(n);
    }
    return messages;
}

} // namespace visca_ip
