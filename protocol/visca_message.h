#pragma once
// The shape of one VISCA message: a header byte, message bytes 00 to 7F, and the terminator
// FF; 3 to 16 bytes in all. The header says who sends it: 8x from the controller (x the
// address of the camera it is for, 1 to 7, or 8 for every camera), y0 from a camera (y its
// address + 8, 9 to F). What the message bytes mean is for the reader of the message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr std::uint8_t kViscaTerminator = 0xFF;
inline constexpr std::uint8_t kViscaBroadcast = 0x88;  // the controller's header for every camera
inline constexpr std::size_t kViscaMinMessage = 3;     // header, one message byte, terminator
inline constexpr std::size_t kViscaMaxMessage = 16;

// A header from the controller: a command, an inquiry, a cancel or a broadcast.
constexpr bool IsViscaControllerHeader(std::uint8_t b) noexcept { return b >= 0x81 && b <= kViscaBroadcast; }

// A header from the controller to one camera, 81 to 87.
constexpr bool IsViscaToOneCamera(std::uint8_t b) noexcept { return IsViscaControllerHeader(b) && b != kViscaBroadcast; }

// A header from a camera: an answer.
constexpr bool IsViscaCameraHeader(std::uint8_t b) noexcept { return b >= 0x90 && (b & 0x0F) == 0; }

constexpr bool IsViscaHeader(std::uint8_t b) noexcept { return IsViscaControllerHeader(b) || IsViscaCameraHeader(b); }

// The camera address a header names: x of 8x (8 for the broadcast), y - 8 of y0.
constexpr int ViscaHeaderAddress(std::uint8_t header) noexcept
{
    return header >= 0x90 ? (header >> 4) - 8 : header & 0x0F;
}

// What bytes that begin with a header byte (the caller has looked at it) are, read as one
// VISCA message of at most `longest` bytes (kViscaMaxMessage, or less for a message whose kind
// fixes its length).
struct ViscaCut {
    enum Kind : std::uint8_t {
        NotOne,   // a high byte other than the terminator, too short, or longer than `longest`
        Partial,  // the header and message bytes so far, fewer than `longest`: more may come
        Whole,    // a whole message of `size` bytes, the terminator last
    };
    Kind kind = NotOne;
    std::size_t size = 0;
};

constexpr ViscaCut CutViscaMessage(std::span<const std::uint8_t> bytes,
                                   std::size_t longest = kViscaMaxMessage) noexcept
{
    const std::size_t end = bytes.size() < longest ? bytes.size() : longest;
    std::size_t i = 1;
    while (i < end && !(bytes[i] & 0x80))
        ++i;
    if (i >= end)
        return {bytes.size() < longest ? ViscaCut::Partial : ViscaCut::NotOne, 0};
    // The first byte with the high bit set ends the message.
    if (bytes[i] != kViscaTerminator || i + 1 < kViscaMinMessage)
        return {};
    return {ViscaCut::Whole, i + 1};
}

// The length of the whole VISCA message from the controller that `bytes` begin with, or 0
// when they do not begin with one (another header byte, a high byte before the terminator, no
// terminator within 16 bytes, or too short).
std::size_t ViscaMessageLength(std::span<const std::uint8_t> bytes) noexcept;

// An inquiry (second byte 09) asks the camera for a value; everything else is a command.
constexpr bool IsViscaInquiry(std::span<const std::uint8_t> message) noexcept
{
    return message.size() >= 2 && message[1] == 0x09;
}

// A value that VISCA carries as `count` bytes 0p 0q 0r .. of one hex digit each, high digit
// first, from `at` (positions take four, a pan of 5 digits five; at most seven); nothing when
// the bytes are not all there or one has bits above its low four.
std::optional<int> ViscaNibbles(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count = 4) noexcept;

// Appends the low 16 bits of `value` as the four digit bytes of a VISCA position.
void AppendViscaNibbles(std::vector<std::uint8_t>& out, int value);

// Four digits read as the signed 16-bit value of a pan or tilt position (two's complement).
constexpr int ViscaSigned16(int value) noexcept
{
    return value >= 0x8000 ? value - 0x10000 : value;
}
