// What Modbus RTU frames mean: <unit> <function> <data> <CRC low> <CRC high>.

#include "meaning_parts.h"

namespace decode::meaning {

namespace {

const char* ModbusFunctionName(std::uint8_t function)
{
    switch (function) {
    case 0x01: return "read coils";
    case 0x02: return "read discrete inputs";
    case 0x03: return "read holding registers";
    case 0x04: return "read input registers";
    case 0x05: return "write single coil";
    case 0x06: return "write single register";
    case 0x0F: return "write multiple coils";
    case 0x10: return "write multiple registers";
    default: return "another function";  // the decoder reads no other function
    }
}

// What a read answer carries: "coils", "discrete inputs", "holding registers", "input registers".
const char* ModbusItems(std::uint8_t function)
{
    switch (function) {
    case 0x01: case 0x0F: return "coils";
    case 0x02: return "discrete inputs";
    case 0x03: return "holding registers";
    case 0x04: return "input registers";
    default: return "registers";
    }
}

// "37 coils", "1 holding register", "2 registers"
std::string Quantity(std::uint8_t function, std::uint16_t quantity)
{
    std::string items = ModbusItems(function);
    if (quantity == 1)
        items.pop_back();
    return std::to_string(quantity) + " " + items;
}

const char* ModbusExceptionText(std::uint8_t code)
{
    switch (code) {
    case 0x01: return "illegal function";
    case 0x02: return "illegal data address";
    case 0x03: return "illegal data value";
    case 0x04: return "slave device failure";
    case 0x05: return "acknowledge";
    case 0x06: return "slave device busy";
    case 0x08: return "memory parity error";
    case 0x0A: return "gateway path unavailable";
    case 0x0B: return "gateway target device failed to respond";
    default: return "unknown exception";
    }
}

// Register values of a read answer or a multiple write, four digits each: "000A 0102".
std::string Registers(Bytes data)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        if (!text.empty())
            text += ' ';
        text += Hex4(Word(data, i));
    }
    return text;
}

std::string ModbusRequest(Bytes b)
{
    const std::uint8_t function = b[1];
    const std::uint16_t address = Word(b, 2);
    const std::uint16_t second = Word(b, 4);  // a quantity, or the value of a single write
    const std::string from = " from " + Hex4(address);
    switch (function) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
        return "read " + Quantity(function, second) + from;
    case 0x05:
        return "write coil " + Hex4(address) + ": " + (second == 0xFF00 ? "on" : "off");
    case 0x06:
        // The infrared module: register 0001 sends infrared command n, register 0000 learns it.
        if (address == 0x0001)
            return "send infrared command " + std::to_string(second);
        if (address == 0x0000)
            return "learn infrared command " + std::to_string(second);
        return std::string(kUnknownCommand) + " (write register " + Hex4(address) + ", value " + Hex4(second) + ")";
    case 0x0F:
        return "write " + Quantity(function, second) + from + ": " + BytesToHexText(b.subspan(7, b[6]));
    default:
        return "write " + Quantity(function, second) + from + ": " + Registers(b.subspan(7, b[6]));
    }
}

std::string ModbusAnswer(Bytes b)
{
    const std::uint8_t function = b[1];
    if (function & 0x80) {
        return std::string("exception to ") + ModbusFunctionName(function & 0x7F) + ": " + Hex2(b[2]) + " " +
               ModbusExceptionText(b[2]);
    }
    switch (function) {
    case 0x01:
    case 0x02: return std::string("answer: ") + ModbusItems(function) + " " + BytesToHexText(b.subspan(3, b[2]));
    case 0x03:
    case 0x04: return std::string("answer: ") + ModbusItems(function) + " " + Registers(b.subspan(3, b[2]));
    case 0x05:
    case 0x06: return "echo: " + ModbusRequest(b);
    default: return "answer: wrote " + Quantity(function, Word(b, 4)) + " from " + Hex4(Word(b, 2));
    }
}

} // namespace

std::string DescribeModbus(const LineFrame& frame)
{
    return frame.role == FrameRole::Answer ? ModbusAnswer(frame.bytes()) : ModbusRequest(frame.bytes());
}

} // namespace decode::meaning
