#pragma once
// One record of the line monitor: a frame of a known protocol, or a run of bytes that fit none.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace monitor {

enum class LineProtocol { Visca, PelcoD, PelcoP, Modbus, Unknown };

// Upper-case label as printed: "VISCA", "PELCO-D", "PELCO-P", "MODBUS", "UNKNOWN".
const char* ProtocolLabel(LineProtocol protocol) noexcept;

enum class CheckKind {
    PelcoDSum,      // sum of bytes 2-6 modulo 256, in byte 7
    PelcoPXor26,    // exclusive-or of bytes 2-6 (address and data), in byte 8: what Brenlo sends
    PelcoPXor17,    // exclusive-or of bytes 1-7 (start and end byte included), in byte 8: the common reading
    ModbusCrc,      // CRC-16/MODBUS of bytes 1-6, in bytes 7-8 low byte first
};

// Short name used in both output forms: "sum", "xor 2-6", "xor 1-7", "crc".
const char* CheckLabel(CheckKind kind) noexcept;

struct CheckResult {
    CheckKind kind;
    bool ok;
    std::uint16_t expected;  // what the frame's bytes call for
    std::uint16_t found;     // what the frame carries (a CRC as a 16-bit value)
};

// VISCA frames are at most 16 bytes; a run of unknown bytes is cut into records of this size.
inline constexpr std::size_t kMaxRecordBytes = 32;

struct LineFrame {
    LineProtocol protocol = LineProtocol::Unknown;
    std::array<std::uint8_t, kMaxRecordBytes> data{};
    std::size_t size = 0;
    std::array<CheckResult, 2> checks{};
    std::size_t checkCount = 0;
    // For an unknown record: the protocol whose frame these bytes began and never finished.
    LineProtocol unfinished = LineProtocol::Unknown;
    // Arrival of the record's last byte, in nanoseconds on the caller's clock.
    std::int64_t timeNs = 0;

    std::span<const std::uint8_t> bytes() const noexcept { return {data.data(), size}; }
    std::span<const CheckResult> checkResults() const noexcept { return {checks.data(), checkCount}; }
};

} // namespace monitor
