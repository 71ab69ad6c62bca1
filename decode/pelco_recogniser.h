#pragma once
// PELCO-D (FF, address, two command bytes, pan speed, tilt speed, sum) and PELCO-P (A0,
// address, two data bytes, pan speed, tilt speed, AF, exclusive-or) frames in a byte stream.
// Inline: the decoder reads every byte position this way.

#include "line_frame.h"
#include "reading.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace decode {

inline constexpr std::size_t kPelcoDSize = 7;
inline constexpr std::size_t kPelcoPSize = 8;

namespace pelco_detail {

inline constexpr std::uint8_t kPelcoDSync = 0xFF;
inline constexpr std::uint8_t kPelcoPStart = 0xA0;
inline constexpr std::uint8_t kPelcoPEnd = 0xAF;

inline std::uint8_t PelcoDSum(const std::uint8_t* b) noexcept
{
    return static_cast<std::uint8_t>(b[1] + b[2] + b[3] + b[4] + b[5]);
}
inline std::uint8_t PelcoPXor26(const std::uint8_t* b) noexcept { return b[1] ^ b[2] ^ b[3] ^ b[4] ^ b[5]; }
inline std::uint8_t PelcoPXor17(const std::uint8_t* b, std::uint8_t xor26) noexcept { return xor26 ^ b[0] ^ b[6]; }

} // namespace pelco_detail

// What the `avail` bytes at `b` (at least one) read as: a PELCO-D or PELCO-P frame by its
// first byte, whole or growing, or no PELCO frame.
inline Reading ReadPelco(const std::uint8_t* b, std::size_t avail) noexcept
{
    using S = ReadStatus;
    using namespace pelco_detail;
    const std::uint8_t head = b[0];
    if (head == kPelcoDSync) {
        const S status = avail < kPelcoDSize ? S::NeedMore : PelcoDSum(b) == b[6] ? S::Valid : S::Corrupt;
        return {status, LineProtocol::PelcoD, FrameRole::Request, 0, status == S::NeedMore ? 0 : kPelcoDSize};
    }
    // A PELCO-P frame's seventh byte is its end byte.
    if (head == kPelcoPStart && !(avail >= 7 && b[6] != kPelcoPEnd)) {
        if (avail < kPelcoPSize)
            return {S::NeedMore, LineProtocol::PelcoP, FrameRole::Request, 0, 0};
        const std::uint8_t x26 = PelcoPXor26(b);
        const bool ok = x26 == b[7] || PelcoPXor17(b, x26) == b[7];
        return {ok ? S::Valid : S::Corrupt, LineProtocol::PelcoP, FrameRole::Request, 0, kPelcoPSize};
    }
    return {};
}

// The check results of a whole frame of `protocol` (PelcoD or PelcoP) at `b`, into `checks`;
// how many there are. PELCO-P has two readings of its check byte and is sound by either.
inline std::size_t PelcoChecks(const std::uint8_t* b, LineProtocol protocol, std::array<CheckResult, 2>& checks) noexcept
{
    using namespace pelco_detail;
    if (protocol == LineProtocol::PelcoD) {
        const std::uint8_t sum = PelcoDSum(b);
        checks[0] = {CheckKind::PelcoDSum, sum == b[6], sum, b[6]};
        return 1;
    }
    const std::uint8_t x26 = PelcoPXor26(b);
    const std::uint8_t x17 = PelcoPXor17(b, x26);
    checks[0] = {CheckKind::PelcoPXor26, x26 == b[7], x26, b[7]};
    checks[1] = {CheckKind::PelcoPXor17, x17 == b[7], x17, b[7]};
    return 2;
}

} // namespace decode
