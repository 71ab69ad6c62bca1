#pragma once
// VISCA over IP datagrams: an 8-byte header (payload type, payload length, sequence number,
// each big-endian) and a payload of 1 to 16 bytes. Standard library only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace visca_ip {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kMaxPayload = 16;

// Payload types.
inline constexpr std::uint16_t kCommand = 0x0100;
inline constexpr std::uint16_t kInquiry = 0x0110;
inline constexpr std::uint16_t kReply = 0x0111;
inline constexpr std::uint16_t kDeviceSetting = 0x0120;
inline constexpr std::uint16_t kControl = 0x0200;
inline constexpr std::uint16_t kControlReply = 0x0201;

// Control payloads: RESET sets the receiver's sequence number to 0 (the number it carries is
// not looked at); ACK, a control reply of the one byte 01, is its answer. A receiver that
// finds a message's number wrong, or the message itself, sends a control ERROR 0F yy with the
// number of the message: yy 01 the sequence number (a repeat of a message it has had, or one
// it missed), 02 the message.
inline constexpr std::uint8_t kReset = 0x01;
inline constexpr std::uint8_t kResetAck = 0x01;
inline constexpr std::uint8_t kControlError = 0x0F;
inline constexpr std::uint8_t kSequenceAbnormal = 0x01;
inline constexpr std::uint8_t kMessageAbnormal = 0x02;

struct Header {
    std::uint16_t payloadType = 0;
    std::uint16_t payloadLength = 0; // as the header says; the datagram may hold another count
    std::uint32_t sequence = 0;
};

// Header and payload as one datagram; the length field is the payload's size. Throws
// std::length_error for a payload longer than kMaxPayload: no VISCA message is.
std::vector<std::uint8_t> MakeDatagram(std::uint16_t payloadType, std::uint32_t sequence,
                                       std::span<const std::uint8_t> payload);

// The header of a datagram of at least 8 bytes; the payload is what follows it.
std::optional<Header> ReadHeader(std::span<const std::uint8_t> datagram);

// "command", "inquiry", "reply", "device setting", "control", "control reply", "unknown".
const char* PayloadTypeName(std::uint16_t payloadType) noexcept;

// True for the control reply to RESET: payload type 02 01, payload 01.
bool IsResetAck(std::uint16_t payloadType, std::span<const std::uint8_t> payload) noexcept;

// The yy of a control ERROR 0F yy (payload type 02 00, or 02 01 as some cameras send it);
// nothing for any other datagram.
std::optional<std::uint8_t> ControlErrorCode(std::uint16_t payloadType, std::span<const std::uint8_t> payload) noexcept;

// "01 00", "02 01": a payload type as its two bytes.
std::string PayloadTypeBytes(std::uint16_t payloadType);

// "sequence number abnormal", "message abnormal", "control error 0F 05".
std::string ControlErrorText(std::uint8_t code);

// The payload type a VISCA message goes out with: inquiry for 8x 09 ..., else command.
std::uint16_t PayloadTypeFor(std::span<const std::uint8_t> message) noexcept;

// The whole VISCA messages `frame` is made of, in order; nothing when any byte of it belongs
// to none (a Modbus frame, a message cut short).
std::optional<std::vector<std::span<const std::uint8_t>>> SplitViscaMessages(std::span<const std::uint8_t> frame);

} // namespace visca_ip
