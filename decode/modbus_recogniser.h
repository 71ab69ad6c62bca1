#pragma once
// Modbus RTU frames in a byte stream: unit, function, data, CRC low byte, CRC high byte. A
// function code has one layout for the master's request and others for the unit's answer,
// so the bytes at one place can be several frames of different sizes at once. Inline: the
// decoder reads every byte position this way.

#include "infrared_frames.h"
#include "line_frame.h"
#include "reading.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace decode {

// The read request whose answer is outstanding on the line, by the frames so far.
struct ModbusExpectation {
    std::uint8_t unit = 0;
    std::uint8_t function = 0;
    std::size_t answerSize = 0;  // 0: no read outstanding

    // Notes what a Modbus frame whose CRC holds leaves outstanding.
    void Remember(const LineFrame& frame) noexcept
    {
        answerSize = frame.role == FrameRole::Request ? ModbusReadAnswerSize(frame.bytes()) : 0;
        unit = frame.data[0];
        function = frame.data[1];
    }
};

// The Modbus readings of the bytes at one place. Kept field by field and made a Reading only
// when one is chosen: a Reading written whole and read back at once stalls on the store.
struct ModbusReadings {
    struct Whole {
        std::size_t size = 0;  // 0: none
        std::uint16_t crc = 0;
        FrameRole role = FrameRole::Request;

        Reading As(ReadStatus status) const noexcept
        {
            return size == 0 ? Reading{} : Reading{status, LineProtocol::Modbus, role, crc, size};
        }
    };
    Whole sound;        // the shortest whole frame whose CRC holds
    Whole damaged;      // the shortest whole frame whose CRC fails
    Whole damagedLong;  // the longest one (a multiple write, where its confirmation is shorter)
    bool growing = false;                    // a frame may still be growing here
    FrameRole growingRole = FrameRole::Request; // the first growing reading's

    // A frame that may still be growing here; the first one's role is kept.
    void Grow(FrameRole role) noexcept
    {
        if (!growing)
            growingRole = role;
        growing = true;
    }
    Reading GrowingReading() const noexcept { return Reading{ReadStatus::NeedMore, LineProtocol::Modbus, growingRole, 0, 0}; }
    // A read answer read without its request: the size its byte count gives (1 while the
    // count has not come), which only its CRC can confirm (ReadModbusAnswerAlone); 0: none.
    std::size_t unchecked = 0;
};

namespace modbus_detail {

inline constexpr std::uint8_t kModbusLastUnit = 0xF7;  // units 1-247; 0 is the broadcast address

// Upper bounds of the quantity field of a read or multiple write.
inline constexpr std::uint16_t kMaxReadBits = 2000;      // functions 01, 02
inline constexpr std::uint16_t kMaxReadRegisters = 125;  // functions 03, 04
inline constexpr std::uint16_t kMaxWriteBits = 1968;     // function 0F
inline constexpr std::uint16_t kMaxWriteRegisters = 123; // function 10

// The CRC the frame carries, low byte first.
inline std::uint16_t CrcFound(const std::uint8_t* b, std::size_t size) noexcept
{
    return static_cast<std::uint16_t>(b[size - 2] | (b[size - 1] << 8));
}

inline std::uint16_t Word(const std::uint8_t* b) noexcept { return static_cast<std::uint16_t>(b[0] << 8 | b[1]); }

// The quantity at bytes 5-6 against its bound, as far as the bytes so far tell:
// -1 not yet known, 0 out of bounds, 1 within.
inline int QuantityFits(const std::uint8_t* b, std::size_t avail, std::uint16_t max) noexcept
{
    if (avail < 5)
        return -1;
    if (b[4] > (max >> 8))
        return 0;
    if (avail < 6)
        return -1;
    const std::uint16_t quantity = Word(b + 4);
    return quantity >= 1 && quantity <= max ? 1 : 0;
}

inline bool IsExceptionCode(std::uint8_t code) noexcept
{
    return (code >= 0x01 && code <= 0x06) || code == 0x08 || code == 0x0A || code == 0x0B;
}

// Gathers the readings: the shortest of each kind, the first growing one's role.
class Gather {
public:
    Gather(const std::uint8_t* b, std::size_t avail) : m_b(b), m_avail(avail) {}

    void Growing(FrameRole role = FrameRole::Request) noexcept { m_out.Grow(role); }

    // A frame of `size` bytes: growing, or by its CRC.
    void Frame(std::size_t size, FrameRole role = FrameRole::Request) noexcept
    {
        if (m_avail < size) {
            Growing(role);
            return;
        }
        const std::uint16_t crc = Crc16Modbus(m_b, size - 2);
        if (crc == CrcFound(m_b, size))
            Keep(m_out.sound, size, crc, role);
        else
            KeepDamaged(size, crc, role);
    }

    // Whether the quantity fits; growing while it is not known.
    bool Quantity(int fits) noexcept
    {
        if (fits < 0)
            Growing();
        return fits > 0;
    }

    ModbusReadings& Out() noexcept { return m_out; }

private:
    void KeepDamaged(std::size_t size, std::uint16_t crc, FrameRole role) noexcept
    {
        Keep(m_out.damaged, size, crc, role);
        if (size > m_out.damagedLong.size)
            m_out.damagedLong = {size, crc, role};
    }

    static void Keep(ModbusReadings::Whole& w, std::size_t size, std::uint16_t crc, FrameRole role) noexcept
    {
        if (w.size == 0 || size < w.size) {
            w.size = size;
            w.crc = crc;
            w.role = role;
        }
    }

    const std::uint8_t* m_b;
    std::size_t m_avail;
    ModbusReadings m_out;
};

} // namespace modbus_detail

// What the `avail` bytes at `b` (at least one) read as, with `expected` outstanding.
inline ModbusReadings ReadModbus(const std::uint8_t* b, std::size_t avail, const ModbusExpectation& expected) noexcept
{
    using namespace modbus_detail;
    Gather g(b, avail);
    const std::uint8_t unit = b[0];
    if (unit > kModbusLastUnit)
        return g.Out();
    const std::uint8_t function = avail >= 2 ? b[1] : 0;
    switch (function) {
    case 0x00:
        if (avail < 2)
            g.Growing();
        break;
    case 0x01: case 0x02: case 0x03: case 0x04: {
        if (unit == 0)
            break;  // a broadcast is for writes only
        const bool bits = function <= 0x02;
        // The request: unit, function, address, quantity, CRC.
        if (g.Quantity(QuantityFits(b, avail, bits ? kMaxReadBits : kMaxReadRegisters)))
            g.Frame(8);
        // The answer: unit, function, byte count, data, CRC.
        const bool asked = expected.answerSize != 0 && expected.unit == unit && expected.function == function;
        if (avail < 3) {
            if (asked)
                g.Growing(FrameRole::Answer);
            else
                g.Out().unchecked = 1;
        } else if (const std::size_t size = b[2] + 5u; asked && size == expected.answerSize) {
            g.Frame(size, FrameRole::Answer);
        } else if (b[2] != 0 && b[2] <= 250 && (bits || b[2] % 2 == 0)) {
            g.Out().unchecked = size;
        }
        break;
    }
    case 0x05: case 0x06:
        // Unit, function, address, value, CRC; a coil is written with FF00 (on) or 0000.
        if (function == 0x05 && ((avail >= 5 && b[4] != 0x00 && b[4] != 0xFF) || (avail >= 6 && b[5] != 0x00)))
            break;
        g.Frame(8);
        break;
    case 0x0F: case 0x10: {
        const int fits = QuantityFits(b, avail, function == 0x0F ? kMaxWriteBits : kMaxWriteRegisters);
        if (!g.Quantity(fits))
            break;
        // The answer: unit, function, address, quantity, CRC.
        if (unit != 0)
            g.Frame(8, FrameRole::Answer);
        // The request: unit, function, address, quantity, byte count, data, CRC.
        if (avail < 7)
            g.Growing();
        else if (b[6] == ModbusDataBytes(function, Word(b + 4)))
            g.Frame(b[6] + 9u);
        break;
    }
    case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x8F: case 0x90:
        // An exception: unit, function | 80, code, CRC.
        if (unit == 0)
            break;
        if (avail < 3)
            g.Growing(FrameRole::Answer);
        else if (IsExceptionCode(b[2]))
            g.Frame(5, FrameRole::Answer);
        break;
    default: break;
    }
    return g.Out();
}

// A read answer of `size` bytes at `b` with no request before it: growing, whole with its CRC
// holding (Valid), or no frame (its CRC fails).
inline Reading ReadModbusAnswerAlone(const std::uint8_t* b, std::size_t avail, std::size_t size) noexcept
{
    using S = ReadStatus;
    using modbus_detail::CrcFound;
    if (avail < std::max<std::size_t>(size, 3))
        return {S::NeedMore, LineProtocol::Modbus, FrameRole::Answer, 0, 0};
    if (const std::uint16_t crc = Crc16Modbus(b, size - 2); crc == CrcFound(b, size))
        return {S::Valid, LineProtocol::Modbus, FrameRole::Answer, crc, size};
    return {};
}

// The CRC check of a whole frame of `size` bytes at `b`; `crc` is what its bytes call for.
inline CheckResult ModbusCheck(const std::uint8_t* b, std::size_t size, std::uint16_t crc) noexcept
{
    const std::uint16_t found = modbus_detail::CrcFound(b, size);
    return {CheckKind::ModbusCrc, crc == found, crc, found};
}

} // namespace decode
