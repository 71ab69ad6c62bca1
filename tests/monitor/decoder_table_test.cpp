// Every command text Brenlo can put on the line decodes to its protocol, its meaning by the
// public protocol definitions and a sound check; plus readings the tables never send.

#include "command_tables.h"
#include "decoder_support.h"
#include "frame_meaning.h"
#include "frame_output.h"
#include "infrared_frames.h"
#include "preset_command.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using monitor::CheckKind;
using monitor::LineFrame;
using monitor::LineProtocol;
using monitor_test::DecodeAll;
using monitor_test::Hex;

// "sum ok", "xor 2-6 ok, xor 1-7 wants 1A", "crc wants 59 CB": the checks of a record, named
// here independently of the monitor's own printing.
std::string Checks(const LineFrame& f)
{
    std::string s;
    char value[8];
    for (const auto& c : f.checkResults()) {
        const char* name = c.kind == CheckKind::PelcoDSum     ? "sum"
                           : c.kind == CheckKind::PelcoPXor26 ? "xor 2-6"
                           : c.kind == CheckKind::PelcoPXor17 ? "xor 1-7"
                                                              : "crc";
        if (c.kind == CheckKind::ModbusCrc)
            std::snprintf(value, sizeof value, "%02X %02X", c.expected & 0xFF, c.expected >> 8);
        else
            std::snprintf(value, sizeof value, "%02X", c.expected);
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
    EXPECT_EQ(monitor::BytesText(records[0]), text);
    EXPECT_EQ(records[0].protocol, protocol);
    EXPECT_EQ(monitor::DescribeFrame(records[0]), meaning);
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

} // namespace
