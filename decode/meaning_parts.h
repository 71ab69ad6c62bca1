#pragma once
// The meanings of each protocol's frames, without the device in front (one file per
// protocol: visca_meaning.cpp, pelco_meaning.cpp, modbus_meaning.cpp), and the text helpers
// they share. frame_meaning.cpp picks the protocol's and names the device.

#include "hex_command.h"
#include "line_frame.h"

#include <cstdint>
#include <span>
#include <string>

namespace decode::meaning {

using Bytes = std::span<const std::uint8_t>;

inline constexpr const char* kUnknownCommand = "unknown command";

inline std::string Hex2(std::uint8_t b) { return BytesToHexText({&b, 1}); }

inline std::string Hex4(std::uint16_t v)
{
    return Hex2(static_cast<std::uint8_t>(v >> 8)) + Hex2(static_cast<std::uint8_t>(v & 0xFF));
}

inline std::uint16_t Word(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

inline void Join(std::string& text, const std::string& part)
{
    if (!text.empty())
        text += ", ";
    text += part;
}

std::string DescribeVisca(const LineFrame& frame);
std::string DescribePelcoD(Bytes frame);
std::string DescribePelcoP(Bytes frame);
std::string DescribeModbus(const LineFrame& frame);

} // namespace decode::meaning
