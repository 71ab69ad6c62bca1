#pragma once
// Modbus RTU requests (function 06, write single register) to the infrared module.
// Register 0001 makes it send infrared command n; register 0000 makes it learn command n.

#include "hex_command.h"

#include <cstddef>
#include <cstdint>
#include <span>

struct InfraredCommand {
    int id;                  // control id of the button
    std::uint16_t reg;       // register address
    std::uint16_t value;     // register value 1..4
    const char* text;        // the whole frame, CRC included
};

std::span<const InfraredCommand> InfraredCommands();
const InfraredCommand* FindInfraredCommand(int id);

// CRC-16 as Modbus RTU defines it: reflected polynomial A001, initial value FFFF, no final
// inversion. On the wire the low-order byte of the CRC comes first.
std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size) noexcept;
