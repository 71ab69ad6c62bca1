#include "line_frame.h"

namespace decode {

const char* ProtocolLabel(LineProtocol protocol) noexcept
{
    switch (protocol) {
    case LineProtocol::Visca: return "VISCA";
    case LineProtocol::PelcoD: return "PELCO-D";
    case LineProtocol::PelcoP: return "PELCO-P";
    case LineProtocol::Modbus: return "MODBUS";
    case LineProtocol::Unknown: break;
    }
    return "UNKNOWN";
}

const char* CheckLabel(CheckKind kind) noexcept
{
    switch (kind) {
    case CheckKind::PelcoDSum: return "sum";
    case CheckKind::PelcoPXor26: return "xor 2-6";
    case CheckKind::PelcoPXor17: return "xor 1-7";
    case CheckKind::ModbusCrc: break;
    }
    return "crc";
}

std::size_t ModbusDataBytes(std::uint8_t function, std::uint16_t quantity) noexcept
{
    const bool bits = function == 0x01 || function == 0x02 || function == 0x0F;
    return bits ? (quantity + 7u) / 8u : 2u * quantity;
}

std::size_t ModbusReadAnswerSize(std::span<const std::uint8_t> request) noexcept
{
    if (request.size() != 8 || request[0] == 0 || request[1] < 0x01 || request[1] > 0x04)
        return 0;
    return 5 + ModbusDataBytes(request[1], static_cast<std::uint16_t>(request[4] << 8 | request[5]));
}

} // namespace decode
