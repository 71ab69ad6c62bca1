// Every command text Brenlo can put on the line decodes to its protocol, its meaning by the
// public protocol definitions and a sound check; plus readings the tables never send.

#include "command_tables.h"
#include "decoder_support.h"
#include "frame_meaning.h"
#include "frame_output.h"
#include "infrared_frames.h"
#include "inquiry_tables.h"
#include "preset_command.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using decode::CheckKind;
using decode::LineFrame;
using decode::LineProtocol;
using decode_test::DecodeAll;

// "sum ok", "xor 2-6 ok, xor 1-7 wants 1A", "crc wants 59 CB": the checks of a record, named
// here independently of the monitor's own printing.
std::string Checks(const LineFrame& f)
{
    std::string s;
    for (const auto& c : f.checkResults()) {
        const char* name = c.kind == CheckKind::PelcoDSum     ? "sum"
                           : c.kind == CheckKind::PelcoPXor26 ? "xor 2-6"
                           : c.kind == CheckKind::PelcoPXor17 ? "xor 1-7"
                                                              : "crc";
        // As the bytes stand on the line: a CRC low byte first.
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(c.expected & 0xFF), static_cast<std::uint8_t>(c.expected >> 8)};
        const std::string value = BytesToHexText({bytes, c.kind == CheckKind::ModbusCrc ? 2u : 1u});
        s += s.empty() ? "" : ", ";
        s += name;
        s += c.ok ? std::string(" ok") : std::string(" wants ") + value;
    }
    return s;
}

struct Expected {
    LineProtocol protocol;
    const char* meaning;
    const char* checks;
};

// One row per distinct built-in text.
const std::map<std::string, Expected> kBuiltIn = {
    {"81 01 06 01 18 17 01 03 FF", {LineProtocol::Visca, "pan/tilt drive: left (pan speed 18, tilt speed 17)", ""}},
    {"81 01 06 01 18 17 02 03 FF", {LineProtocol::Visca, "pan/tilt drive: right (pan speed 18, tilt speed 17)", ""}},
    {"81 01 06 01 18 17 03 01 FF", {LineProtocol::Visca, "pan/tilt drive: up (pan speed 18, tilt speed 17)", ""}},
    {"81 01 06 01 18 17 03 02 FF", {LineProtocol::Visca, "pan/tilt drive: down (pan speed 18, tilt speed 17)", ""}},
    {"81 01 06 01 18 17 01 01 FF", {LineProtocol::Visca, "pan/tilt drive: up-left (pan speed 18, tilt speed 17)", ""}},
    {"81 01 06 01 18 17 02 01 FF", {LineProtocol::Visca, "pan/tilt drive: up-right (pan speed 18, tilt speed 17)", ""}},
    {"81 01 06 01 18 17 01 02 FF", {LineProtocol::Visca, "pan/tilt drive: down-left (pan speed 18, tilt speed 17)", ""}},
    {"81 01 06 01 18 17 02 02 FF", {LineProtocol::Visca, "pan/tilt drive: down-right (pan speed 18, tilt speed 17)", ""}},
    {"81 01 06 01 18 17 03 03 FF", {LineProtocol::Visca, "pan/tilt drive: stop (pan speed 18, tilt speed 17)", ""}},
    {"81 01 04 07 02 FF", {LineProtocol::Visca, "zoom tele", ""}},
    {"81 01 04 07 03 FF", {LineProtocol::Visca, "zoom wide", ""}},
    {"81 01 04 07 00 FF", {LineProtocol::Visca, "zoom stop", ""}},
    {"81 01 04 08 02 FF", {LineProtocol::Visca, "focus far", ""}},
    {"81 01 04 08 03 FF", {LineProtocol::Visca, "focus near", ""}},
    {"81 01 04 08 00 FF", {LineProtocol::Visca, "focus stop", ""}},
    {"81 01 04 38 02 FF", {LineProtocol::Visca, "focus mode: auto", ""}},
    {"81 01 04 38 03 FF", {LineProtocol::Visca, "focus mode: manual", ""}},
    {"81 01 06 04 FF", {LineProtocol::Visca, "pan/tilt home", ""}},
    {"81 01 06 05 FF", {LineProtocol::Visca, "pan/tilt reset", ""}},
    {"81 01 04 66 05 FF", {LineProtocol::Visca, "picture flip: parameter 05 (neither 02 on nor 03 off)", ""}},
    {"88 30 01 FF", {LineProtocol::Visca, "address set: first camera address 1", ""}},
    {"FF 01 00 04 FF 00 04", {LineProtocol::PelcoD, "left (pan speed FF)", "sum ok"}},
    {"FF 01 00 02 FF 00 02", {LineProtocol::PelcoD, "right (pan speed FF)", "sum ok"}},
    {"FF 01 00 08 00 FF 08", {LineProtocol::PelcoD, "up (tilt speed FF)", "sum ok"}},
    {"FF 01 00 10 00 FF 10", {LineProtocol::PelcoD, "down (tilt speed FF)", "sum ok"}},
    {"FF 01 00 40 00 00 41", {LineProtocol::PelcoD, "zoom wide", "sum ok"}},
    {"FF 01 00 20 00 00 21", {LineProtocol::PelcoD, "zoom tele", "sum ok"}},
    {"FF 01 00 00 00 00 01", {LineProtocol::PelcoD, "stop", "sum ok"}},
    {"FF 01 00 51 00 00 52", {LineProtocol::PelcoD, "query pan position", "sum ok"}},
    {"FF 01 00 53 00 00 54", {LineProtocol::PelcoD, "query tilt position", "sum ok"}},
    {"FF 01 00 55 00 00 56", {LineProtocol::PelcoD, "query zoom position", "sum ok"}},
    {"A0 01 00 04 10 00 AF 15", {LineProtocol::PelcoP, "left (pan speed 10)", "xor 2-6 ok, xor 1-7 wants 1A"}},
    {"A0 01 00 02 10 00 AF 13", {LineProtocol::PelcoP, "right (pan speed 10)", "xor 2-6 ok, xor 1-7 wants 1C"}},
    {"A0 01 00 08 00 30 AF 39", {LineProtocol::PelcoP, "up (tilt speed 30)", "xor 2-6 ok, xor 1-7 wants 36"}},
    {"A0 01 00 10 00 30 AF 21", {LineProtocol::PelcoP, "down (tilt speed 30)", "xor 2-6 ok, xor 1-7 wants 2E"}},
    {"A0 01 00 20 00 00 AF 21", {LineProtocol::PelcoP, "zoom tele", "xor 2-6 ok, xor 1-7 wants 2E"}},
    {"A0 01 00 40 00 00 AF 41", {LineProtocol::PelcoP, "zoom wide", "xor 2-6 ok, xor 1-7 wants 4E"}},
    {"A0 01 00 00 00 00 AF 01", {LineProtocol::PelcoP, "stop", "xor 2-6 ok, xor 1-7 wants 0E"}},
    {"01 06 00 01 00 02 59 CB", {LineProtocol::Modbus, "send infrared command 2", "crc ok"}},
    {"01 06 00 01 00 01 19 CA", {LineProtocol::Modbus, "send infrared command 1", "crc ok"}},
    {"01 06 00 01 00 03 98 0B", {LineProtocol::Modbus, "send infrared command 3", "crc ok"}},
    {"01 06 00 01 00 04 D9 C9", {LineProtocol::Modbus, "send infrared command 4", "crc ok"}},
    {"01 06 00 00 00 02 08 0B", {LineProtocol::Modbus, "learn infrared command 2", "crc ok"}},
    {"01 06 00 00 00 01 48 0A", {LineProtocol::Modbus, "learn infrared command 1", "crc ok"}},
    {"01 06 00 00 00 03 C9 CB", {LineProtocol::Modbus, "learn infrared command 3", "crc ok"}},
    {"01 06 00 00 00 04 88 09", {LineProtocol::Modbus, "learn infrared command 4", "crc ok"}},
};

void ExpectDecodesAs(const std::string& text, LineProtocol protocol, const std::string& meaning,
                     const std::string& checks)
{
    SCOPED_TRACE(text);
    const auto records = DecodeAll(Hex(text));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(decode::BytesText(records[0]), text);
    EXPECT_EQ(records[0].protocol, protocol);
    EXPECT_EQ(decode::DescribeFrame(records[0]), meaning);
    EXPECT_EQ(Checks(records[0]), checks);
}

TEST(DecoderTable, EveryBuiltInCommandText)
{
    std::vector<std::string> texts;
    auto add = [&](const ProtocolTexts& t) {
        texts.insert(texts.end(), {t.visca, t.pelcoD, t.pelcoP});
    };
    for (const auto& row : PressReleaseCommands()) {
        add(row.press);
        add(row.release);
    }
    for (const auto& row : SingleCommands())
        add(row.text);
    for (const auto& row : ClickPairCommands())
        texts.insert(texts.end(), {row.first, row.second});
    for (const auto& row : InfraredCommands())
        texts.push_back(row.text);
    texts.push_back(CameraAddressCommand);
    for (const auto& row : PelcoDQueries())
        texts.push_back(row.text);

    std::set<std::string> seen;
    for (const std::string& text : texts) {
        const auto it = kBuiltIn.find(text);
        ASSERT_NE(it, kBuiltIn.end()) << "no expectation for built-in text " << text;
        ExpectDecodesAs(text, it->second.protocol, it->second.meaning, it->second.checks);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), kBuiltIn.size()) << "an expectation row matches no built-in text";
}

TEST(DecoderTable, EveryPresetCommand)
{
    const struct {
        PresetAction action;
        const char* function;
        const char* meaning;
    } kActions[] = {
        {PresetAction::Set, "01", "memory set: preset "},
        {PresetAction::Call, "02", "memory recall: preset "},
        {PresetAction::Clear, "00", "memory reset: preset "},
    };
    for (const auto& a : kActions) {
        for (int n = 1; n <= 9; ++n) {
            const auto text = BuildPresetCommand(a.action, std::to_string(n));
            ASSERT_TRUE(text.has_value());
            ASSERT_EQ(*text, std::string("81 01 04 3F ") + a.function + " 0" + std::to_string(n) + " FF");
            ExpectDecodesAs(*text, LineProtocol::Visca, a.meaning + std::to_string(n), "");
        }
    }
}

// Readings of the public definitions that Brenlo's own tables do not exercise.
TEST(DecoderTable, OtherCommandsByTheProtocolDefinitions)
{
    const struct {
        const char* text;
        LineProtocol protocol;
        const char* meaning;
        const char* checks;
    } kCases[] = {
        {"81 01 04 07 25 FF", LineProtocol::Visca, "zoom tele (speed 5)", ""},
        {"81 01 04 08 37 FF", LineProtocol::Visca, "focus near (speed 7)", ""},
        {"81 01 04 66 02 FF", LineProtocol::Visca, "picture flip: on", ""},
        {"81 01 04 66 03 FF", LineProtocol::Visca, "picture flip: off", ""},
        {"82 01 06 04 FF", LineProtocol::Visca, "camera 2: pan/tilt home", ""},
        {"88 01 00 01 FF", LineProtocol::Visca, "interface clear (all cameras)", ""},
        {"81 01 06 01 18 17 04 03 FF", LineProtocol::Visca, "pan/tilt drive: unknown direction 04 03 (pan speed 18, tilt speed 17)", ""},
        {"81 01 04 66 07 FF", LineProtocol::Visca, "picture flip: parameter 07 (neither 02 on nor 03 off)", ""},
        {"81 01 04 7A 01 FF", LineProtocol::Visca, "unknown command", ""},
        {"FF 01 00 0C 20 10 3D", LineProtocol::PelcoD, "up-left (pan speed 20, tilt speed 10)", "sum ok"},
        {"FF 01 01 80 00 00 82", LineProtocol::PelcoD, "focus far, focus near", "sum ok"},
        {"FF 01 88 00 00 00 89", LineProtocol::PelcoD, "camera on", "sum ok"},
        {"FF 01 00 07 00 03 0B", LineProtocol::PelcoD, "go to preset 3", "sum ok"},
        {"FF 02 00 00 00 00 02", LineProtocol::PelcoD, "camera 2: stop", "sum ok"},
        {"FF 01 00 0B 00 00 0C", LineProtocol::PelcoD, "unknown command", "sum ok"},
        {"A0 01 00 03 00 05 AF 07", LineProtocol::PelcoP, "set preset 5", "xor 2-6 ok, xor 1-7 wants 08"},
        {"A0 01 02 00 00 00 AF 0C", LineProtocol::PelcoP, "focus near", "xor 2-6 wants 03, xor 1-7 ok"},
        {"01 06 00 05 00 10 98 07", LineProtocol::Modbus, "unknown command (write register 0005, value 0010)", "crc ok"},
        {"02 06 00 01 00 02 59 F8", LineProtocol::Modbus, "slave 2: send infrared command 2", "crc ok"},
    };
    for (const auto& c : kCases)
        ExpectDecodesAs(c.text, c.protocol, c.meaning, c.checks);
}

// The commands and inquiries a PTZ controller sends, named by the public VISCA definitions.
TEST(DecoderTable, ViscaCommandSetByThePublicDefinitions)
{
    const struct {
        const char* text;
        const char* meaning;
    } kCases[] = {
        {"81 01 04 00 02 FF", "power: on"},
        {"81 01 04 00 03 FF", "power: off (standby)"},
        {"81 01 00 01 FF", "interface clear"},
        {"81 21 FF", "cancel socket 1"},
        {"82 22 FF", "camera 2: cancel socket 2"},
        // Zoom and focus: variable speed, direct positions, modes.
        {"81 01 04 07 37 FF", "zoom wide (speed 7)"},
        {"81 01 04 47 01 02 03 04 FF", "zoom direct: position 0x1234"},
        {"81 01 04 06 02 FF", "digital zoom: on"},
        {"81 01 04 08 2F FF", "focus far (speed 15)"},
        {"81 01 04 48 0A 0B 0C 0D FF", "focus direct: position 0xABCD"},
        {"81 01 04 47 01 02 03 04 05 06 07 08 FF", "zoom and focus direct: zoom 0x1234, focus 0x5678"},
        {"81 01 04 38 10 FF", "focus mode: toggle auto/manual"},
        {"81 01 04 18 01 FF", "focus: one push trigger"},
        {"81 01 04 18 02 FF", "focus: infinity"},
        // Pan and tilt: absolute and relative moves (a wide head's pan has five digits), limits.
        {"81 01 06 02 18 14 00 01 02 03 0F 0F 00 00 FF",
         "pan/tilt absolute position: pan 0x0123 (291), tilt 0xFF00 (-256) (pan speed 18, tilt speed 14)"},
        {"81 01 06 03 05 05 0F 0F 0F 0F 00 00 01 00 FF",
         "pan/tilt relative position: pan 0xFFFF (-1), tilt 0x0010 (16) (pan speed 05, tilt speed 05)"},
        {"81 01 06 02 18 14 0F 0F 0F 0E 0C 00 00 01 00 FF",
         "pan/tilt absolute position: pan 0xFFFEC (-20), tilt 0x0010 (16) (pan speed 18, tilt speed 14)"},
        {"81 01 06 07 00 01 00 05 0F 0F 00 01 00 00 FF",
         "pan/tilt limit set: up-right at pan 0x05FF (1535), tilt 0x0100 (256)"},
        {"81 01 06 07 01 00 07 0F 0F 0F 07 0F 0F 0F FF", "pan/tilt limit clear: down-left"},
        {"81 01 06 02 18 14 00 01 02 13 0F 0F 00 00 FF", "unknown command"},  // 13 is no digit
        // White balance.
        {"81 01 04 35 00 FF", "white balance: auto"},
        {"81 01 04 35 01 FF", "white balance: indoor"},
        {"81 01 04 35 02 FF", "white balance: outdoor"},
        {"81 01 04 35 03 FF", "white balance: one push"},
        {"81 01 04 35 04 FF", "white balance: auto tracing"},
        {"81 01 04 35 05 FF", "white balance: manual"},
        {"81 01 04 10 05 FF", "white balance: one push trigger"},
        {"81 01 04 03 02 FF", "red gain up"},
        {"81 01 04 04 00 FF", "blue gain reset"},
        {"81 01 04 43 00 00 01 0F FF", "red gain direct: position 0x1F"},
        // Exposure.
        {"81 01 04 39 00 FF", "exposure: full auto"},
        {"81 01 04 39 03 FF", "exposure: manual"},
        {"81 01 04 39 0A FF", "exposure: shutter priority"},
        {"81 01 04 39 0B FF", "exposure: iris priority"},
        {"81 01 04 39 0D FF", "exposure: bright"},
        {"81 01 04 0A 02 FF", "shutter up"},
        {"81 01 04 0B 03 FF", "iris down"},
        {"81 01 04 0C 00 FF", "gain reset"},
        {"81 01 04 0D 02 FF", "bright up"},
        {"81 01 04 4A 00 00 01 05 FF", "shutter direct: position 0x15"},
        {"81 01 04 3E 02 FF", "exposure compensation: on"},
        {"81 01 04 0E 03 FF", "exposure compensation down"},
        {"81 01 04 4E 00 00 00 07 FF", "exposure compensation direct: position 0x07"},
        {"81 01 04 33 02 FF", "backlight: on"},
        {"81 01 04 33 03 FF", "backlight: off"},
        {"81 01 04 61 02 FF", "left/right reverse: on"},
        // Inquiries.
        {"81 09 04 00 FF", "power inquiry"},
        {"81 09 04 47 FF", "zoom position inquiry"},
        {"81 09 04 48 FF", "focus position inquiry"},
        {"81 09 04 38 FF", "focus mode inquiry"},
        {"81 09 04 35 FF", "white balance inquiry"},
        {"81 09 04 39 FF", "exposure inquiry"},
        {"81 09 04 33 FF", "backlight inquiry"},
        {"83 09 04 3F FF", "camera 3: memory inquiry"},
        {"81 09 06 12 FF", "pan/tilt position inquiry"},
        {"81 09 00 02 FF", "version inquiry"},
        {"81 09 06 08 FF", "infrared remote receive inquiry"},
        {"82 09 7E 7E 00 FF", "camera 2: lens block inquiry"},
        {"81 09 04 7A FF", "unknown inquiry"},
    };
    for (const auto& c : kCases)
        ExpectDecodesAs(c.text, LineProtocol::Visca, c.meaning, "");
}

// What cameras answer: ACK, completion, every error, the address reply, inquiry answers read
// without the inquiry (the stream tests give them theirs).
TEST(DecoderTable, ViscaAnswers)
{
    const struct {
        const char* text;
        const char* meaning;
    } kCases[] = {
        {"90 41 FF", "ACK (socket 1)"},
        {"90 52 FF", "completion (socket 2)"},
        {"90 50 FF", "completion"},
        {"90 60 01 FF", "error: message length error"},
        {"90 60 02 FF", "error: syntax error"},
        {"90 60 03 FF", "error: command buffer full"},
        {"90 61 04 FF", "error: command cancelled (socket 1)"},
        {"90 62 05 FF", "error: no socket (socket 2)"},
        {"90 61 41 FF", "error: command not executable (socket 1)"},
        {"90 60 7F FF", "error: code 7F"},
        {"90 38 FF", "network change"},
        {"90 50 02 FF", "inquiry answer: 02"},
        {"90 50 01 02 03 04 FF", "inquiry answer: 01 02 03 04"},
        // Camera 2 answers with A0, the PELCO-P start byte; camera 7 with F0.
        {"A0 41 FF", "camera 2: ACK (socket 1)"},
        {"F0 51 FF", "camera 7: completion (socket 1)"},
    };
    for (const auto& c : kCases)
        ExpectDecodesAs(c.text, LineProtocol::Visca, c.meaning, "");
}

// Bytes with a VISCA header that are no VISCA message: 8x 06 and other second bytes, an ACK
// or a cancel with bytes too many, a broadcast other than the two there are.
TEST(DecoderTable, NoViscaMessage)
{
    for (const char* text : {"81 06 04 FF", "81 40 FF", "81 21 00 FF", "90 41 00 FF", "90 70 FF", "88 01 04 00 02 FF",
                             "88 30 01 02 FF", "89 01 06 04 FF", "80 01 06 04 FF"}) {
        SCOPED_TRACE(text);
        for (const auto& r : DecodeAll(Hex(text)))
            EXPECT_NE(r.protocol, LineProtocol::Visca) << decode::BytesText(r);
    }
}

// Requests and answers of every Modbus RTU function read here, CRC included (the examples of
// the public Modbus application protocol, with their RTU CRCs).
TEST(DecoderTable, ModbusFramesOfEveryFunction)
{
    const struct {
        const char* text;
        const char* meaning;
        const char* checks;
    } kCases[] = {
        {"11 01 00 13 00 25 0E 84", "slave 17: read 37 coils from 0013", "crc ok"},
        {"11 01 05 CD 6B B2 0E 1B 45 E6", "slave 17: answer: coils CD 6B B2 0E 1B", "crc ok"},
        {"11 02 00 C4 00 16 BA A9", "slave 17: read 22 discrete inputs from 00C4", "crc ok"},
        {"11 02 03 AC DB 35 20 18", "slave 17: answer: discrete inputs AC DB 35", "crc ok"},
        {"11 03 00 6B 00 03 76 87", "slave 17: read 3 holding registers from 006B", "crc ok"},
        {"11 03 00 40 00 03 06 8F", "slave 17: read 3 holding registers from 0040", "crc ok"},
        {"11 03 06 02 2B 00 00 00 64 C8 BA", "slave 17: answer: holding registers 022B 0000 0064", "crc ok"},
        {"11 04 00 08 00 01 B2 98", "slave 17: read 1 input register from 0008", "crc ok"},
        {"11 04 02 00 0A F8 F4", "slave 17: answer: input registers 000A", "crc ok"},
        {"11 05 00 AC FF 00 4E 8B", "slave 17: write coil 00AC: on", "crc ok"},
        {"11 05 00 AC 00 00 0F 7B", "slave 17: write coil 00AC: off", "crc ok"},
        {"11 06 00 01 00 03 9A 9B", "slave 17: send infrared command 3", "crc ok"},
        {"11 0F 00 13 00 0A 02 CD 01 BF 0B", "slave 17: write 10 coils from 0013: CD 01", "crc ok"},
        {"11 0F 00 13 00 0A 26 99", "slave 17: answer: wrote 10 coils from 0013", "crc ok"},
        {"11 10 00 01 00 02 04 00 0A 01 02 C6 F0", "slave 17: write 2 registers from 0001: 000A 0102", "crc ok"},
        {"01 10 00 0A 00 02 04 00 0A 01 02 D3 83", "write 2 registers from 000A: 000A 0102", "crc ok"},
        {"11 10 00 01 00 02 12 98", "slave 17: answer: wrote 2 registers from 0001", "crc ok"},
        {"11 83 02 C1 34", "slave 17: exception to read holding registers: 02 illegal data address", "crc ok"},
        {"01 86 04 43 A3", "exception to write single register: 04 slave device failure", "crc ok"},
        {"11 81 01 80 55", "slave 17: exception to read coils: 01 illegal function", "crc ok"},
        {"11 8F 02 C4 34", "slave 17: exception to write multiple coils: 02 illegal data address", "crc ok"},
        {"11 90 03 0D C4", "slave 17: exception to write multiple registers: 03 illegal data value", "crc ok"},
        // The largest quantities a read and a multiple write may have.
        {"11 03 00 00 00 7D 87 7B", "slave 17: read 125 holding registers from 0000", "crc ok"},
        {"11 10 00 01 00 7B D3 7A", "slave 17: answer: wrote 123 registers from 0001", "crc ok"},
        {"11 0F 00 13 07 B0 A5 1A", "slave 17: answer: wrote 1968 coils from 0013", "crc ok"},
        // A write may go to unit 0, every unit at once.
        {"00 06 00 01 00 02 58 1A", "all slaves: send infrared command 2", "crc ok"},
        {"00 05 00 AC FF 00 4D CA", "all slaves: write coil 00AC: on", "crc ok"},
        {"00 10 00 01 00 01 02 00 07 EB D3", "all slaves: write 1 register from 0001: 0007", "crc ok"},
        // 81 06 is a write to unit 129, not a VISCA message.
        {"81 06 00 01 00 FF 87 8A", "slave 129: send infrared command 255", "crc ok"},
        // A read request for unit 129 whose first six bytes are a VISCA zoom: the CRC decides.
        {"81 01 04 07 02 FF D2 1B", "slave 129: read 767 coils from 0407", "crc ok"},
    };
    for (const auto& c : kCases)
        ExpectDecodesAs(c.text, LineProtocol::Modbus, c.meaning, c.checks);

    // A read is never broadcast, a coil is written with FF00 or 0000 only, and a quantity is
    // 1 to its bound (a read of 126 registers, confirmations of no or of too many items), their
    // CRCs good.
    for (const char* text : {"00 03 00 00 00 01 85 DB", "11 05 00 AC 12 34 02 0C", "11 03 00 00 00 7E C7 7A",
                             "11 10 00 01 00 00 93 59", "11 10 00 01 00 7C 92 B8", "11 0F 00 13 00 00 A6 9E",
                             "11 0F 00 13 07 B1 64 DA"}) {
        SCOPED_TRACE(text);
        for (const auto& r : DecodeAll(Hex(text)))
            EXPECT_NE(r.protocol, LineProtocol::Modbus) << decode::BytesText(r);
    }
}

} // namespace
