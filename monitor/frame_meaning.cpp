#include "frame_meaning.h"

#include <cstdint>
#include <span>

namespace monitor {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr const char* kUnknownCommand = "unknown command";

std::string Hex2(std::uint8_t b)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

std::string Hex4(std::uint16_t v)
{
    return Hex2(static_cast<std::uint8_t>(v >> 8)) + Hex2(static_cast<std::uint8_t>(v & 0xFF));
}

void Join(std::string& text, const std::string& part)
{
    if (!text.empty())
        text += ", ";
    text += part;
}

// ---- VISCA: header 8x (x = camera 1-7, 8 = all), message, terminator FF -------------------

std::string ViscaPanTiltDrive(Bytes b)
{
    // 81 01 06 01 <pan speed> <tilt speed> <pan dir> <tilt dir> FF; 01 left/up, 02 right/down, 03 none.
    static const char* const kNames[3][3] = {
        // tilt: up         down          none
        {"up-left", "down-left", "left"},     // pan left
        {"up-right", "down-right", "right"},  // pan right
        {"up", "down", "stop"},               // pan none
    };
    const std::uint8_t pan = b[6];
    const std::uint8_t tilt = b[7];
    const std::string speeds = " (pan speed " + Hex2(b[4]) + ", tilt speed " + Hex2(b[5]) + ")";
    if (pan < 1 || pan > 3 || tilt < 1 || tilt > 3)
        return "pan/tilt drive: unknown direction " + Hex2(pan) + " " + Hex2(tilt) + speeds;
    return std::string("pan/tilt drive: ") + kNames[pan - 1][tilt - 1] + speeds;
}

// Zoom and focus share one parameter layout: 00 stop, 02/03 at standard speed, 2p/3p at speed p.
std::string ViscaLensDrive(const char* what, const char* dir2, const char* dir3, std::uint8_t p)
{
    const std::string name = what;
    if (p == 0x00)
        return name + " stop";
    if (p == 0x02)
        return name + " " + dir2;
    if (p == 0x03)
        return name + " " + dir3;
    if ((p & 0xF0) == 0x20)
        return name + " " + dir2 + " (speed " + std::to_string(p & 0x0F) + ")";
    if ((p & 0xF0) == 0x30)
        return name + " " + dir3 + " (speed " + std::to_string(p & 0x0F) + ")";
    return kUnknownCommand;
}

std::string ViscaCommand(Bytes b)
{
    const std::size_t n = b.size();
    const std::uint8_t category = b[2];
    const std::uint8_t function = n > 3 ? b[3] : 0xFF;
    if (category == 0x06) {
        if (function == 0x01 && n == 9)
            return ViscaPanTiltDrive(b);
        if (function == 0x04 && n == 5)
            return "pan/tilt home";
        if (function == 0x05 && n == 5)
            return "pan/tilt reset";
        return kUnknownCommand;
    }
    if (category == 0x04 && n == 6) {
        const std::uint8_t p = b[4];
        switch (function) {
        case 0x07: return ViscaLensDrive("zoom", "tele", "wide", p);
        case 0x08: return ViscaLensDrive("focus", "far", "near", p);
        case 0x38:
            if (p == 0x02)
                return "focus mode: auto";
            if (p == 0x03)
                return "focus mode: manual";
            if (p == 0x10)
                return "focus mode: toggle auto/manual";
            return kUnknownCommand;
        case 0x66:
            if (p == 0x02)
                return "picture flip: on";
            if (p == 0x03)
                return "picture flip: off";
            return "picture flip: parameter " + Hex2(p) + " (neither 02 on nor 03 off)";
        default: return kUnknownCommand;
        }
    }
    if (category == 0x04 && function == 0x3F && n == 7) {
        static const char* const kMemory[] = {"memory reset", "memory set", "memory recall"};
        if (b[4] > 0x02)
            return kUnknownCommand;
        return std::string(kMemory[b[4]]) + ": preset " + std::to_string(b[5]);
    }
    return kUnknownCommand;
}

std::string DescribeVisca(Bytes b)
{
    const std::size_t n = b.size();
    if (b[0] == 0x88) {
        if (n == 4 && b[1] == 0x30)
            return "address set: first camera address " + std::to_string(b[2]);
        if (n == 5 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x01)
            return "interface clear (all cameras)";
        return kUnknownCommand;
    }
    const int camera = b[0] & 0x0F;
    if (camera < 1 || camera > 7 || n < 4 || b[1] != 0x01)
        return kUnknownCommand;
    std::string text = camera == 1 ? "" : "camera " + std::to_string(camera) + ": ";
    return text + ViscaCommand(b);
}

// ---- PELCO-D and PELCO-P: address, two command/data bytes, pan speed, tilt speed ---------

// Bit 0 of the second command byte marks an extended command; 03, 05 and 07 handle presets.
std::string PelcoExtended(std::uint8_t first, std::uint8_t command, std::uint8_t data)
{
    if (first != 0)
        return kUnknownCommand;
    switch (command) {
    case 0x03: return "set preset " + std::to_string(data);
    case 0x05: return "clear preset " + std::to_string(data);
    case 0x07: return "go to preset " + std::to_string(data);
    default: return kUnknownCommand;
    }
}

// Direction bits of the second command byte, the same in both protocols:
// 02 right, 04 left, 08 up, 10 down, 20 zoom tele, 40 zoom wide.
void PelcoMotion(std::string& text, std::uint8_t bits, std::uint8_t panSpeed, std::uint8_t tiltSpeed)
{
    const bool right = bits & 0x02, left = bits & 0x04, up = bits & 0x08, down = bits & 0x10;
    std::string tiltWord = up && down ? "up+down" : up ? "up" : down ? "down" : "";
    std::string panWord = left && right ? "left+right" : left ? "left" : right ? "right" : "";
    std::string direction = tiltWord;
    if (!panWord.empty())
        direction += (direction.empty() ? "" : "-") + panWord;
    if (!direction.empty()) {
        std::string speeds;
        if (!panWord.empty())
            speeds = "pan speed " + Hex2(panSpeed);
        if (!tiltWord.empty())
            speeds += (speeds.empty() ? "" : ", ") + std::string("tilt speed ") + Hex2(tiltSpeed);
        Join(text, direction + " (" + speeds + ")");
    }
    if (bits & 0x20)
        Join(text, "zoom tele");
    if (bits & 0x40)
        Join(text, "zoom wide");
}

std::string AddressPrefix(const char* what, std::uint8_t address)
{
    return address == 1 ? "" : std::string(what) + " " + std::to_string(address) + ": ";
}

// The shape both protocols share: the extended commands, stop, and the direction and zoom
// bits; `otherBits` adds what the rest of the two command bytes mean in that protocol. A
// command that sets nothing readable is an unknown command.
std::string DescribePelco(Bytes b, const char* addressWord,
                          void (*otherBits)(std::string& text, std::uint8_t first, std::uint8_t second))
{
    const std::uint8_t first = b[2], second = b[3];
    const std::string prefix = AddressPrefix(addressWord, b[1]);
    if (second & 0x01)
        return prefix + PelcoExtended(first, second, b[5]);
    if (first == 0 && second == 0)
        return prefix + "stop";
    std::string text;
    PelcoMotion(text, second, b[4], b[5]);
    otherBits(text, first, second);
    return prefix + (text.empty() ? kUnknownCommand : text);
}

// FF <address> <command 1> <command 2> <pan speed> <tilt speed> <sum>
void PelcoDOtherBits(std::string& text, std::uint8_t c1, std::uint8_t c2)
{
    if (c2 & 0x80)
        Join(text, "focus far");
    if (c1 & 0x01)
        Join(text, "focus near");
    if (c1 & 0x02)
        Join(text, "iris open");
    if (c1 & 0x04)
        Join(text, "iris close");
    // Command 1 bit 7 is the sense bit for camera on/off (bit 3) and auto/manual scan (bit 4).
    const bool sense = c1 & 0x80;
    if (c1 & 0x08)
        Join(text, sense ? "camera on" : "camera off");
    if (c1 & 0x10)
        Join(text, sense ? "auto scan" : "manual scan");
    if (c1 & 0x60)
        Join(text, "reserved bits " + Hex2(c1 & 0x60) + " in command 1");
}

// A0 <address> <data 1> <data 2> <pan speed> <tilt speed> AF <check>
void PelcoPOtherBits(std::string& text, std::uint8_t d1, std::uint8_t d2)
{
    if (d1 & 0x01)
        Join(text, "focus far");
    if (d1 & 0x02)
        Join(text, "focus near");
    if (d1 & 0x04)
        Join(text, "iris open");
    if (d1 & 0x08)
        Join(text, "iris close");
    if (d1 & 0xF0)
        Join(text, "other bits " + Hex2(d1 & 0xF0) + " in data 1");
    if (d2 & 0x80)
        Join(text, "other bits 80 in data 2");
}

// ---- Modbus RTU function 06: <slave> 06 <register> <value> <CRC low> <CRC high> ----------

std::string DescribeModbus(Bytes b)
{
    const std::uint16_t reg = static_cast<std::uint16_t>(b[2] << 8 | b[3]);
    const std::uint16_t value = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    const std::string prefix = AddressPrefix("slave", b[0]);
    // The infrared module: register 0001 sends infrared command n, register 0000 learns it.
    if (reg == 0x0001)
        return prefix + "send infrared command " + std::to_string(value);
    if (reg == 0x0000)
        return prefix + "learn infrared command " + std::to_string(value);
    return prefix + kUnknownCommand + " (write register " + Hex4(reg) + ", value " + Hex4(value) + ")";
}

} // namespace

std::string DescribeFrame(const LineFrame& frame)
{
    const Bytes b = frame.bytes();
    switch (frame.protocol) {
    case LineProtocol::Visca: return DescribeVisca(b);
    case LineProtocol::PelcoD: return DescribePelco(b, "camera", PelcoDOtherBits);
    case LineProtocol::PelcoP: return DescribePelco(b, "address", PelcoPOtherBits);
    case LineProtocol::Modbus: return DescribeModbus(b);
    case LineProtocol::Unknown: break;
    }
    if (frame.unfinished != LineProtocol::Unknown)
        return std::string("incomplete ") + ProtocolLabel(frame.unfinished) + " frame";
    return "unknown bytes";
}

} // namespace monitor
