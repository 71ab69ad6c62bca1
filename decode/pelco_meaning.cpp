// What PELCO-D and PELCO-P frames mean: address, two command/data bytes, pan speed, tilt
// speed.

#include "meaning_parts.h"

namespace decode::meaning {

namespace {

// A pan or tilt position of PELCO-D's extended commands: hundredths of a degree, 0 to 35999,
// the angles below zero counted back from 36000. "12345 (123.45 degrees)"
std::string Degrees(std::uint16_t value)
{
    const int hundredths = value;
    std::string text = std::to_string(hundredths / 100) + "." + std::to_string(hundredths / 10 % 10) + std::to_string(hundredths % 10);
    return std::to_string(value) + " (" + text + " degrees)";
}

// Bit 0 of the second command byte marks an extended command; 03, 05 and 07 handle presets;
// 4B, 4D and 4F set the pan, tilt and zoom position, 51, 53 and 55 ask for them, and 59, 5B
// and 5D are the camera's answers, each value in data 1 (high byte) and data 2 (low byte).
std::string PelcoExtended(std::uint8_t first, std::uint8_t command, std::uint8_t data1, std::uint8_t data2)
{
    if (first != 0)
        return kUnknownCommand;
    const auto value = static_cast<std::uint16_t>(data1 << 8 | data2);
    switch (command) {
    case 0x03: return "set preset " + std::to_string(data2);
    case 0x05: return "clear preset " + std::to_string(data2);
    case 0x07: return "go to preset " + std::to_string(data2);
    case 0x4B: return "set pan position " + Degrees(value);
    case 0x4D: return "set tilt position " + Degrees(value);
    case 0x4F: return "set zoom position " + std::to_string(value);
    case 0x51: return "query pan position";
    case 0x53: return "query tilt position";
    case 0x55: return "query zoom position";
    case 0x59: return "pan position " + Degrees(value);
    case 0x5B: return "tilt position " + Degrees(value);
    case 0x5D: return "zoom position " + std::to_string(value);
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


// The shape both protocols share: the extended commands, stop, and the direction and zoom
// bits; `otherBits` adds what the rest of the two command bytes mean in that protocol. A
// command that sets nothing readable is an unknown command.
std::string DescribePelco(Bytes b, void (*otherBits)(std::string& text, std::uint8_t first, std::uint8_t second))
{
    const std::uint8_t first = b[2], second = b[3];
    if (second & 0x01)
        return PelcoExtended(first, second, b[4], b[5]);
    if (first == 0 && second == 0)
        return "stop";
    std::string text;
    PelcoMotion(text, second, b[4], b[5]);
    otherBits(text, first, second);
    return text.empty() ? kUnknownCommand : text;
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

} // namespace

std::string DescribePelcoD(Bytes frame) { return DescribePelco(frame, PelcoDOtherBits); }
std::string DescribePelcoP(Bytes frame) { return DescribePelco(frame, PelcoPOtherBits); }

} // namespace decode::meaning
