#include "infrared_frames.h"

#include "control_ids.h"
#include "row_lookup.h"

#include <algorithm>
#include <array>

namespace {

// The n-th learning button carries the value of the n-th control button from the top.
constexpr InfraredCommand kInfrared[] = {
    {Ctl::AirConOn, 0x0001, 0x0002, "01 06 00 01 00 02 59 CB"}, // air conditioner on
    {Ctl::AirConOff, 0x0001, 0x0001, "01 06 00 01 00 01 19 CA"}, // air conditioner off
    {Ctl::Power1, 0x0001, 0x0003, "01 06 00 01 00 03 98 0B"}, // power, upper
    {Ctl::Power2, 0x0001, 0x0004, "01 06 00 01 00 04 D9 C9"}, // power, lower
    {Ctl::Learn1, 0x0000, 0x0002, "01 06 00 00 00 02 08 0B"}, // learn 1
    {Ctl::Learn2, 0x0000, 0x0001, "01 06 00 00 00 01 48 0A"}, // learn 2
    {Ctl::Learn3, 0x0000, 0x0003, "01 06 00 00 00 03 C9 CB"}, // learn 3
    {Ctl::Learn4, 0x0000, 0x0004, "01 06 00 00 00 04 88 09"}, // learn 4
};

} // namespace

std::span<const InfraredCommand> InfraredCommands() { return kInfrared; }

const InfraredCommand* FindInfraredCommand(int id) { return FindRowById(InfraredCommands(), id); }

namespace {

// The CRC register after shifting each byte value through it with the polynomial, eight bits
// at a time: a frame's CRC then takes one look-up per byte (the monitor checks every frame).
constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned crc = value;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        table[value] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

} // namespace

std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size) noexcept
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}
