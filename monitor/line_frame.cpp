#include "line_frame.h"

namespace monitor {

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

} // namespace monitor
