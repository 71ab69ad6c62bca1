#include "frame_meaning.h"

#include "hex_command.h"
#include "visca_message.h"

#include <cstdint>
#include <span>

namespace decode {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr const char* kUnknownCommand = "unknown command";

std::string Hex2(std::uint8_t b) { return BytesToHexText({&b, 1}); }

std::string Hex4(std::uint16_t v)
{
    return Hex2(static_cast<std::uint8_t>(v >> 8)) + Hex2(static_cast<std::uint8_t>(v & 0xFF));
}

std::uint16_t Word(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

// "camera 2: " in front of what a frame to or from any device but the first means.
std::string AddressPrefix(const char* what, int address)
{
    return address == 1 ? "" : std::string(what) + " " + std::to_string(address) + ": ";
}

void Join(std::string& text, const std::string& part)
{
    if (!text.empty())
        text += ", ";
    text += part;
}

// ---- VISCA: header 8x (x = camera 1-7, 8 = all) or y0 (from camera y - 8), message, FF -----

// The value of `count` bytes 0p 0q 0r .. from `at`, each carrying one hex digit; false when a
// byte has bits above its low four.
bool Nibbles(Bytes b, std::size_t at, std::size_t count, std::uint32_t& value)
{
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (b[i] > 0x0F)
            return false;
        value = value << 4 | b[i];
    }
    return true;
}

// "0x1234": the low `digits` hex digits of `value`.
std::string Position(std::uint32_t value, std::size_t digits)
{
    std::string text;
    for (std::size_t i = (digits + 1) / 2; i-- > 0;)
        text += Hex2(static_cast<std::uint8_t>(value >> (8 * i)));
    return "0x" + text.substr(text.size() - digits);
}

// A pan or tilt position: `digits` hex digits, two's complement. "0xFF38 (-200)"
std::string SignedPosition(std::uint32_t value, std::size_t digits)
{
    const std::uint32_t top = 1u << (4 * digits - 1);
    const long long number = value & top ? static_cast<long long>(value) - 2LL * top : static_cast<long long>(value);
    return Position(value, digits) + " (" + std::to_string(number) + ")";
}

// Pan and tilt position of an absolute or relative move, a limit or a position answer: four
// nibbles each, or five for the pan of heads with a wider range. `size` is the number of
// nibble bytes from `at`.
bool PanTiltPosition(Bytes b, std::size_t at, std::size_t size, std::string& text)
{
    if (size != 8 && size != 9)
        return false;
    const std::size_t panDigits = size - 4;
    std::uint32_t pan = 0, tilt = 0;
    if (!Nibbles(b, at, panDigits, pan) || !Nibbles(b, at + panDigits, 4, tilt))
        return false;
    text = "pan " + SignedPosition(pan, panDigits) + ", tilt " + SignedPosition(tilt, 4);
    return true;
}

// " (pan speed 18, tilt speed 17)"
void AppendSpeeds(std::string& text, std::uint8_t pan, std::uint8_t tilt)
{
    text.append(" (pan speed ").append(Hex2(pan)).append(", tilt speed ").append(Hex2(tilt)).append(")");
}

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
    std::string text;
    text.reserve(64);
    text = "pan/tilt drive: ";
    if (pan < 1 || pan > 3 || tilt < 1 || tilt > 3)
        text.append("unknown direction ").append(Hex2(pan)).append(" ").append(Hex2(tilt));
    else
        text.append(kNames[pan - 1][tilt - 1]);
    AppendSpeeds(text, b[4], b[5]);
    return text;
}

// 8x 01 06 <function> .. FF
std::string ViscaPanTiltCommand(Bytes b)
{
    const std::size_t n = b.size();
    std::string position;
    switch (b[3]) {
    case 0x01:
        return n == 9 ? ViscaPanTiltDrive(b) : kUnknownCommand;
    case 0x02:
    case 0x03:
        // <pan speed> <tilt speed> <pan position> <tilt position>
        if (n < 7 || !PanTiltPosition(b, 6, n - 7, position))
            return kUnknownCommand;
        position.insert(0, b[3] == 0x02 ? "pan/tilt absolute position: " : "pan/tilt relative position: ");
        AppendSpeeds(position, b[4], b[5]);
        return position;
    case 0x04:
        return n == 5 ? "pan/tilt home" : kUnknownCommand;
    case 0x05:
        return n == 5 ? "pan/tilt reset" : kUnknownCommand;
    case 0x07: {
        // 00 set / 01 clear, then the corner: 00 down-left, 01 up-right, then a position.
        if (n < 7 || b[4] > 0x01 || b[5] > 0x01)
            return kUnknownCommand;
        const std::string corner = b[5] == 0x01 ? "up-right" : "down-left";
        if (b[4] == 0x01)
            return "pan/tilt limit clear: " + corner;
        if (!PanTiltPosition(b, 6, n - 7, position))
            return kUnknownCommand;
        return "pan/tilt limit set: " + corner + " at " + position;
    }
    default:
        return kUnknownCommand;
    }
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

// Camera settings of one parameter byte: 8x 01 04 <function> <parameter> FF.
struct ViscaSetting {
    std::uint8_t function;
    std::uint8_t parameter;
    const char* meaning;
};
constexpr ViscaSetting kSettings[] = {
    {0x00, 0x02, "power: on"}, {0x00, 0x03, "power: off (standby)"},
    {0x06, 0x02, "digital zoom: on"}, {0x06, 0x03, "digital zoom: off"},
    {0x10, 0x05, "white balance: one push trigger"},
    {0x18, 0x01, "focus: one push trigger"}, {0x18, 0x02, "focus: infinity"},
    {0x33, 0x02, "backlight: on"}, {0x33, 0x03, "backlight: off"},
    {0x35, 0x00, "white balance: auto"}, {0x35, 0x01, "white balance: indoor"},
    {0x35, 0x02, "white balance: outdoor"}, {0x35, 0x03, "white balance: one push"},
    {0x35, 0x04, "white balance: auto tracing"}, {0x35, 0x05, "white balance: manual"},
    {0x38, 0x02, "focus mode: auto"}, {0x38, 0x03, "focus mode: manual"},
    {0x38, 0x10, "focus mode: toggle auto/manual"},
    {0x39, 0x00, "exposure: full auto"}, {0x39, 0x03, "exposure: manual"},
    {0x39, 0x0A, "exposure: shutter priority"}, {0x39, 0x0B, "exposure: iris priority"},
    {0x39, 0x0D, "exposure: bright"},
    {0x3E, 0x02, "exposure compensation: on"}, {0x3E, 0x03, "exposure compensation: off"},
    {0x61, 0x02, "left/right reverse: on"}, {0x61, 0x03, "left/right reverse: off"},
    {0x66, 0x02, "picture flip: on"}, {0x66, 0x03, "picture flip: off"},
};

// Values stepped with 00 reset, 02 up, 03 down (8x 01 04 <function> <step> FF), and set
// directly with 8x 01 04 <function | 40> 00 00 0p 0q FF.
struct ViscaLevel {
    std::uint8_t function;
    const char* name;
};
constexpr ViscaLevel kLevels[] = {
    {0x03, "red gain"}, {0x04, "blue gain"}, {0x0A, "shutter"},  {0x0B, "iris"},
    {0x0C, "gain"},     {0x0D, "bright"},    {0x0E, "exposure compensation"},
};

const char* LevelName(std::uint8_t function)
{
    for (const ViscaLevel& l : kLevels)
        if (l.function == function)
            return l.name;
    return nullptr;
}

// 8x 01 04 <function> .. FF
std::string ViscaCameraCommand(Bytes b)
{
    const std::size_t n = b.size();
    const std::uint8_t function = b[3];
    std::uint32_t value = 0;
    if (n == 6) {
        const std::uint8_t p = b[4];
        switch (function) {
        case 0x07: return ViscaLensDrive("zoom", "tele", "wide", p);
        case 0x08: return ViscaLensDrive("focus", "far", "near", p);
        default: break;
        }
        for (const ViscaSetting& s : kSettings)
            if (s.function == function && s.parameter == p)
                return s.meaning;
        if (function == 0x66)
            return "picture flip: parameter " + Hex2(p) + " (neither 02 on nor 03 off)";
        if (const char* level = LevelName(function)) {
            static const char* const kSteps[] = {" reset", nullptr, " up", " down"};
            if (p <= 0x03 && kSteps[p])
                return std::string(level) + kSteps[p];
        }
        return kUnknownCommand;
    }
    if (function == 0x3F && n == 7) {
        static const char* const kMemory[] = {"memory reset", "memory set", "memory recall"};
        if (b[4] > 0x02)
            return kUnknownCommand;
        return std::string(kMemory[b[4]]) + ": preset " + std::to_string(b[5]);
    }
    if (function == 0x47 && n == 9 && Nibbles(b, 4, 4, value))
        return "zoom direct: position " + Position(value, 4);
    if (function == 0x48 && n == 9 && Nibbles(b, 4, 4, value))
        return "focus direct: position " + Position(value, 4);
    if (function == 0x47 && n == 13 && Nibbles(b, 4, 8, value))
        return "zoom and focus direct: zoom " + Position(value >> 16, 4) + ", focus " + Position(value & 0xFFFF, 4);
    if ((function & 0xF0) == 0x40 && n == 9 && Nibbles(b, 4, 4, value) && value <= 0xFF)
        if (const char* level = LevelName(function & 0x0F))
            return std::string(level) + " direct: position " + Position(value, 2);
    return kUnknownCommand;
}

std::string ViscaCommand(Bytes b)
{
    if (b.size() < 5)
        return kUnknownCommand;
    switch (b[2]) {
    case 0x00: return b.size() == 5 && b[3] == 0x01 ? "interface clear" : kUnknownCommand;
    case 0x04: return ViscaCameraCommand(b);
    case 0x06: return ViscaPanTiltCommand(b);
    default: return kUnknownCommand;
    }
}

// Inquiries 8x 09 <category> <function> FF, and how their answers y0 50 .. FF read.
enum class AnswerForm {
    OnOff,        // 02 on, 03 off
    Choice,       // one byte out of a list
    Position4,    // 0p 0q 0r 0s
    Position2,    // 00 00 0p 0q
    Preset,       // 0p: the preset last recalled
    PanTilt,      // pan and tilt positions
    Speeds,       // pan and tilt maximum speed bytes
    Bytes,        // shown as they come
};

struct ViscaInquiry {
    std::uint8_t category;
    std::uint8_t function;
    const char* name;      // "zoom position": the inquiry is "<name> inquiry"
    AnswerForm form;
    std::uint8_t settings; // Choice: the function whose settings (kSettings) are the answers
};
constexpr ViscaInquiry kInquiries[] = {
    {0x00, 0x02, "version", AnswerForm::Bytes, 0},
    {0x04, 0x00, "power", AnswerForm::Choice, 0x00},
    {0x04, 0x06, "digital zoom", AnswerForm::OnOff, 0},
    {0x04, 0x47, "zoom position", AnswerForm::Position4, 0},
    {0x04, 0x38, "focus mode", AnswerForm::Choice, 0x38},
    {0x04, 0x48, "focus position", AnswerForm::Position4, 0},
    {0x04, 0x35, "white balance", AnswerForm::Choice, 0x35},
    {0x04, 0x43, "red gain", AnswerForm::Position2, 0},
    {0x04, 0x44, "blue gain", AnswerForm::Position2, 0},
    {0x04, 0x39, "exposure", AnswerForm::Choice, 0x39},
    {0x04, 0x4A, "shutter position", AnswerForm::Position2, 0},
    {0x04, 0x4B, "iris position", AnswerForm::Position2, 0},
    {0x04, 0x4C, "gain position", AnswerForm::Position2, 0},
    {0x04, 0x4D, "bright position", AnswerForm::Position2, 0},
    {0x04, 0x3E, "exposure compensation", AnswerForm::OnOff, 0},
    {0x04, 0x4E, "exposure compensation position", AnswerForm::Position2, 0},
    {0x04, 0x33, "backlight", AnswerForm::OnOff, 0},
    {0x04, 0x3F, "memory", AnswerForm::Preset, 0},
    {0x04, 0x61, "left/right reverse", AnswerForm::OnOff, 0},
    {0x04, 0x66, "picture flip", AnswerForm::OnOff, 0},
    {0x06, 0x10, "pan/tilt status", AnswerForm::Bytes, 0},
    {0x06, 0x11, "pan/tilt maximum speed", AnswerForm::Speeds, 0},
    {0x06, 0x12, "pan/tilt position", AnswerForm::PanTilt, 0},
};

const ViscaInquiry* FindInquiry(Bytes inquiry)
{
    if (inquiry.size() != 5 || (inquiry[0] & 0xF0) != 0x80 || inquiry[1] != 0x09)
        return nullptr;
    for (const ViscaInquiry& q : kInquiries)
        if (q.category == inquiry[2] && q.function == inquiry[3])
            return &q;
    return nullptr;
}

// The data of an inquiry answer y0 50 <data> FF read by its inquiry; empty when it does not fit.
std::string InquiryAnswer(const ViscaInquiry& q, Bytes data)
{
    const std::string name = q.name;
    const std::size_t n = data.size();
    std::uint32_t value = 0;
    switch (q.form) {
    case AnswerForm::OnOff:
        if (n == 1 && (data[0] == 0x02 || data[0] == 0x03))
            return name + (data[0] == 0x02 ? ": on" : ": off");
        break;
    case AnswerForm::Choice:
        if (n == 1)
            for (const ViscaSetting& s : kSettings)
                if (s.function == q.settings && s.parameter == data[0])
                    return s.meaning;
        break;
    case AnswerForm::Position4:
        if (n == 4 && Nibbles(data, 0, 4, value))
            return name + " " + Position(value, 4);
        break;
    case AnswerForm::Position2:
        if (n == 4 && Nibbles(data, 0, 4, value) && value <= 0xFF)
            return name + " " + Position(value, 2);
        break;
    case AnswerForm::Preset:
        if (n == 1 && data[0] <= 0x7F)
            return "memory: last recalled preset " + std::to_string(data[0]);
        break;
    case AnswerForm::PanTilt: {
        std::string position;
        if (PanTiltPosition(data, 0, n, position))
            return name + ": " + position;
        break;
    }
    case AnswerForm::Speeds:
        if (n == 2)
            return name + ": pan " + Hex2(data[0]) + ", tilt " + Hex2(data[1]);
        break;
    case AnswerForm::Bytes:
        if (n != 0)
            return name + ": " + BytesToHexText(data);
        break;
    }
    return {};
}

const char* ViscaErrorText(std::uint8_t code)
{
    switch (code) {
    case 0x01: return "message length error";
    case 0x02: return "syntax error";
    case 0x03: return "command buffer full";
    case 0x04: return "command cancelled";
    case 0x05: return "no socket";
    case 0x41: return "command not executable";
    default: return nullptr;
    }
}

std::string Socket(std::uint8_t z) { return z == 0 ? "" : " (socket " + std::to_string(z) + ")"; }

// y0 <message> FF from camera y - 8.
std::string ViscaAnswer(Bytes b, Bytes inquiry)
{
    const std::size_t n = b.size();
    const std::uint8_t m = b[1];
    const std::uint8_t z = m & 0x0F;
    switch (m & 0xF0) {
    case 0x40: return "ACK" + Socket(z);
    case 0x50:
        if (n == 3)
            return "completion" + Socket(z);
        if (const ViscaInquiry* q = FindInquiry(inquiry)) {
            std::string text = InquiryAnswer(*q, b.subspan(2, n - 3));
            if (!text.empty())
                return text;
        }
        return "inquiry answer: " + BytesToHexText(b.subspan(2, n - 3));
    case 0x60: {
        const char* text = ViscaErrorText(b[2]);
        return std::string("error: ") + (text ? text : "code " + Hex2(b[2])) + Socket(z);
    }
    default: return "network change";
    }
}

std::string AddressReply(std::uint8_t next)
{
    const int cameras = next - 1;
    const std::string count = cameras <= 0 ? "no camera" : cameras == 1 ? "1 camera" : std::to_string(cameras) + " cameras";
    return "address reply: " + count + " (next address " + std::to_string(next) + ")";
}

// Without the camera: DescribeFrame puts "camera 2: " in front.
std::string DescribeVisca(const LineFrame& frame)
{
    const Bytes b = frame.bytes();
    const std::size_t n = b.size();
    const std::uint8_t head = b[0];
    if (head == kViscaBroadcast) {
        if (n == 4 && b[1] == 0x30)
            return frame.role == FrameRole::Answer ? AddressReply(b[2])
                                                   : "address set: first camera address " + std::to_string(b[2]);
        if (n == 5 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x01)
            return "interface clear (all cameras)";
        return kUnknownCommand;
    }
    if (n < 3)
        return kUnknownCommand;
    if (IsViscaCameraHeader(head))
        return ViscaAnswer(b, frame.inquiryBytes());
    if (b[1] == 0x01)
        return ViscaCommand(b);
    if (b[1] == 0x09) {
        const ViscaInquiry* q = FindInquiry(b);
        return q ? std::string(q->name) + " inquiry" : "unknown inquiry";
    }
    if ((b[1] & 0xF0) == 0x20 && n == 3)
        return "cancel socket " + std::to_string(b[1] & 0x0F);
    return kUnknownCommand;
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


// The shape both protocols share: the extended commands, stop, and the direction and zoom
// bits; `otherBits` adds what the rest of the two command bytes mean in that protocol. A
// command that sets nothing readable is an unknown command.
std::string DescribePelco(Bytes b, void (*otherBits)(std::string& text, std::uint8_t first, std::uint8_t second))
{
    const std::uint8_t first = b[2], second = b[3];
    if (second & 0x01)
        return PelcoExtended(first, second, b[5]);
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

// ---- Modbus RTU: <unit> <function> <data> <CRC low> <CRC high> --------------------------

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

std::string DescribeFrameBody(const LineFrame& frame)
{
    const Bytes b = frame.bytes();
    switch (frame.protocol) {
    case LineProtocol::Visca: return DescribeVisca(frame);
    case LineProtocol::PelcoD: return DescribePelco(b, PelcoDOtherBits);
    case LineProtocol::PelcoP: return DescribePelco(b, PelcoPOtherBits);
    case LineProtocol::Modbus: return frame.role == FrameRole::Answer ? ModbusAnswer(b) : ModbusRequest(b);
    case LineProtocol::Unknown: break;
    }
    if (frame.unfinished != LineProtocol::Unknown)
        return std::string("incomplete ") + ProtocolLabel(frame.unfinished) + " frame";
    return "unknown bytes";
}

std::string DescribeFrame(const LineFrame& frame)
{
    const Bytes b = frame.bytes();
    const char* what = nullptr;  // the kind of device, when the frame names one
    int address = 1;
    switch (frame.protocol) {
    case LineProtocol::Visca:
        // 88 is every camera and says so itself.
        if (b[0] != kViscaBroadcast) {
            what = "camera";
            address = ViscaHeaderAddress(b[0]);
        }
        break;
    case LineProtocol::PelcoD: what = "camera", address = b[1]; break;
    case LineProtocol::PelcoP: what = "address", address = b[1]; break;
    case LineProtocol::Modbus: what = "slave", address = b[0]; break;
    case LineProtocol::Unknown: break;
    }
    std::string text = DescribeFrameBody(frame);
    if (frame.protocol == LineProtocol::Modbus && address == 0)
        text.insert(0, "all slaves: ");
    else if (what && address != 1)
        text.insert(0, AddressPrefix(what, address));
    return text;
}

} // namespace decode
