// What VISCA messages mean: header 8x (x = camera 1-7, 8 = all) or y0 (from camera y - 8),
// message, FF.

#include "meaning_parts.h"

#include "inquiry_tables.h"
#include "visca_message.h"

#include <optional>
#include <string_view>

namespace decode::meaning {

namespace {

// The value of `count` digit bytes from `at` (ViscaNibbles); false when there is none.
bool Nibbles(Bytes b, std::size_t at, std::size_t count, std::uint32_t& value)
{
    const auto v = ViscaNibbles(b, at, count);
    value = static_cast<std::uint32_t>(v.value_or(0));
    return v.has_value();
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
    std::uint32_t focus = 0;
    if (function == 0x47 && n == 13 && Nibbles(b, 4, 4, value) && Nibbles(b, 8, 4, focus))
        return "zoom and focus direct: zoom " + Position(value, 4) + ", focus " + Position(focus, 4);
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

// How the answers y0 50 .. FF of the inquiries (protocol's ViscaInquiries, by key) read; an
// inquiry not named here shows its answer's bytes.
struct AnswerReading {
    const char* key;
    AnswerForm form;
    std::uint8_t settings; // Choice: the function whose settings (kSettings) are the answers
};
constexpr AnswerReading kAnswerReadings[] = {
    {"power", AnswerForm::Choice, 0x00},
    {"digital_zoom", AnswerForm::OnOff, 0},
    {"zoom_position", AnswerForm::Position4, 0},
    {"focus_mode", AnswerForm::Choice, 0x38},
    {"focus_position", AnswerForm::Position4, 0},
    {"focus_near_limit", AnswerForm::Position4, 0},
    {"white_balance", AnswerForm::Choice, 0x35},
    {"red_gain", AnswerForm::Position2, 0},
    {"blue_gain", AnswerForm::Position2, 0},
    {"exposure", AnswerForm::Choice, 0x39},
    {"shutter_position", AnswerForm::Position2, 0},
    {"iris_position", AnswerForm::Position2, 0},
    {"gain_position", AnswerForm::Position2, 0},
    {"bright_position", AnswerForm::Position2, 0},
    {"exposure_compensation", AnswerForm::OnOff, 0},
    {"exposure_compensation_position", AnswerForm::Position2, 0},
    {"backlight", AnswerForm::OnOff, 0},
    {"aperture", AnswerForm::Position2, 0},
    {"high_sensitivity", AnswerForm::OnOff, 0},
    {"color_gain", AnswerForm::Position2, 0},
    {"color_hue", AnswerForm::Position2, 0},
    {"memory", AnswerForm::Preset, 0},
    {"left_right_reverse", AnswerForm::OnOff, 0},
    {"picture_flip", AnswerForm::OnOff, 0},
    {"camera_id", AnswerForm::Position4, 0},
    {"ir_receive", AnswerForm::OnOff, 0},
    {"pan_tilt_max_speed", AnswerForm::Speeds, 0},
    {"pan_tilt_position", AnswerForm::PanTilt, 0},
};

struct ViscaInquiry {
    const char* name;  // "zoom position": the inquiry is "<name> inquiry"
    AnswerForm form = AnswerForm::Bytes;
    std::uint8_t settings = 0;
};

// The inquiry `inquiry` is (to any camera) and how its answers read; nothing for one not in
// the table.
std::optional<ViscaInquiry> FindInquiry(Bytes inquiry)
{
    const InquiryRow* row = FindViscaInquiry(inquiry);
    if (!row || inquiry[1] != 0x09)
        return std::nullopt;
    ViscaInquiry q{row->name};
    for (const AnswerReading& r : kAnswerReadings)
        if (std::string_view(r.key) == row->key)
            q.form = r.form, q.settings = r.settings;
    return q;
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
        if (const auto q = FindInquiry(inquiry)) {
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

} // namespace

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
        const auto q = FindInquiry(b);
        return q ? std::string(q->name) + " inquiry" : "unknown inquiry";
    }
    if ((b[1] & 0xF0) == 0x20 && n == 3)
        return "cancel socket " + std::to_string(b[1] & 0x0F);
    return kUnknownCommand;
}

} // namespace decode::meaning
