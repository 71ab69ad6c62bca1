#pragma once
// One record of the decoder: a frame of a known protocol, or a run of bytes that fit none.

#include "visca_message.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace decode {

enum class LineProtocol { Visca, PelcoD, PelcoP, Modbus, Unknown };

// Upper-case label as printed: "VISCA", "PELCO-D", "PELCO-P", "MODBUS", "UNKNOWN".
const char* ProtocolLabel(LineProtocol protocol) noexcept;

enum class CheckKind {
    PelcoDSum,      // sum of bytes 2-6 modulo 256, in byte 7
    PelcoPXor26,    // exclusive-or of bytes 2-6 (address and data), in byte 8: what Brenlo sends
    PelcoPXor17,    // exclusive-or of bytes 1-7 (start and end byte included), in byte 8: the common reading
    ModbusCrc,      // CRC-16/MODBUS of every byte before the last two, which carry it low byte first
};

// Short name used in both output forms: "sum", "xor 2-6", "xor 1-7", "crc".
const char* CheckLabel(CheckKind kind) noexcept;

struct CheckResult {
    CheckKind kind;
    bool ok;
    std::uint16_t expected;  // what the frame's bytes call for
    std::uint16_t found;     // what the frame carries (a CRC as a 16-bit value)
};

// The longest record: a Modbus RTU frame (PELCO frames have 7 or 8 bytes, VISCA at most 16).
inline constexpr std::size_t kMaxRecordBytes = 256;
// A run of bytes that fit no frame: its first record shows its first kUnknownRunBytes bytes
// and comes out as soon as it has them; each later record shows that many bytes and counts
// the rest (LineFrame::skipped) until the run ends or the record stands for kUnknownRunLimit
// bytes. So a flood of garbage costs one record per kUnknownRunLimit bytes, whatever its size.
inline constexpr std::size_t kUnknownRunBytes = 32;
inline constexpr std::uint64_t kUnknownRunLimit = 65'536;

// Whether a frame was read as a question from the controller or as a device's answer, where
// its bytes alone do not say. A Modbus function code has one layout for the master's request
// and another for the unit's answer (read data, the confirmation of a multiple write, an
// exception); a single write and its echo are the same bytes and read as a request. A VISCA
// address set comes back round the chain with the address after the last camera's.
enum class FrameRole : std::uint8_t { Request, Answer };

struct LineFrame {
    LineProtocol protocol = LineProtocol::Unknown;
    std::array<std::uint8_t, kMaxRecordBytes> data{};
    std::size_t size = 0;
    std::array<CheckResult, 2> checks{};
    std::size_t checkCount = 0;
    // For an unknown record: the protocol whose frame these bytes began and never finished.
    LineProtocol unfinished = LineProtocol::Unknown;
    // For an unknown record: how many bytes of the same run followed those shown, counted and
    // not kept. The record's time is that of the last of them.
    std::uint64_t skipped = 0;
    // For a Modbus frame: the layout it was read by. For a VISCA 88 30 0n FF: Answer when it
    // follows an address set with a lower address. Request for every other frame.
    FrameRole role = FrameRole::Request;
    // For a VISCA inquiry answer (y0 50 ... FF): the inquiry that camera was sent last, when it
    // was on the line before the answer; size 0 otherwise.
    std::array<std::uint8_t, kViscaMaxMessage> inquiry{};
    std::size_t inquirySize = 0;
    // Arrival of the record's last byte, in nanoseconds on the caller's clock.
    std::int64_t timeNs = 0;

    std::span<const std::uint8_t> bytes() const noexcept { return {data.data(), size}; }
    std::span<const CheckResult> checkResults() const noexcept { return {checks.data(), checkCount}; }
    std::span<const std::uint8_t> inquiryBytes() const noexcept { return {inquiry.data(), inquirySize}; }
};

// Data bytes that `quantity` coils (functions 01, 02, 0F) or registers (03, 04, 10) take.
std::size_t ModbusDataBytes(std::uint8_t function, std::uint16_t quantity) noexcept;

// The size of the answer a Modbus read request (functions 01-04, 8 bytes) calls for: unit,
// function, byte count, the data of its quantity, CRC. 0 for every other frame.
std::size_t ModbusReadAnswerSize(std::span<const std::uint8_t> request) noexcept;

} // namespace decode
