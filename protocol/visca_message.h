#pragma once
// The shape of a VISCA message to a camera: a header byte 8x (x the camera's address 1 to 7,
// or 8 for a broadcast), message bytes 00 to 7F, and the terminator FF; 3 to 16 bytes in all.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint8_t kViscaTerminator = 0xFF;
inline constexpr std::size_t kViscaMinMessage = 3;  // header, one message byte, terminator
inline constexpr std::size_t kViscaMaxMessage = 16;

// A byte that begins a VISCA message to a camera (a command, an inquiry or a broadcast).
constexpr bool IsViscaMessageHeader(std::uint8_t b) noexcept { return b >= 0x81 && b <= 0x88; }

// The length of the whole VISCA message that `bytes` begin with, or 0 when they do not
// begin with one (another header byte, a high byte before the terminator, no terminator
// within 16 bytes, or too short).
std::size_t ViscaMessageLength(std::span<const std::uint8_t> bytes) noexcept;

// An inquiry (second byte 09) asks the camera for a value; everything else is a command.
constexpr bool IsViscaInquiry(std::span<const std::uint8_t> message) noexcept
{
    return message.size() >= 2 && message[1] == 0x09;
}
