#include "control_ids.h"
#include "infrared_frames.h"
#include "preset_command.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Bytes = CommandFrame;

CommandFrame Convert(const std::string& text)
{
    CommandFrame frame;
    HexTextToBytes(text, frame);
    return frame;
}

TEST(PresetNumber, ReadsLikeAtoi)
{
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"5", 5}, {"07", 7}, {" 7", 7}, {"7 ", 7}, {"5a", 5}, {"+3", 3}, {"-3", -3}, {"", 0},
        {"abc", 0}, {"10", 10}, {"\t 9", 9}, {"- 3", 0}, {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(PresetNumber, ValidOnlyFromOneToNine)
{
    for (const char* text : {"1", "5", "9", "07", " 7", "5a", "+3", "7 "})
        EXPECT_TRUE(IsValidPresetNumber(text)) << '"' << text << '"';
    for (const char* text : {"", "0", "10", "-3", "abc", "99", "4294967297"})
        EXPECT_FALSE(IsValidPresetNumber(text)) << '"' << text << '"';
}

// The command is built from the number, so every accepted text gives the full seven bytes.
TEST(BuildPresetCommand, FullFrameForEveryValidText)
{
    const struct {
        PresetAction action;
        const char* text;
        Bytes frame;
    } cases[] = {
        {PresetAction::Set, "5", {0x81, 0x01, 0x04, 0x3F, 0x01, 0x05, 0xFF}},
        {PresetAction::Call, "5", {0x81, 0x01, 0x04, 0x3F, 0x02, 0x05, 0xFF}},
        {PresetAction::Clear, "5", {0x81, 0x01, 0x04, 0x3F, 0x00, 0x05, 0xFF}},
        {PresetAction::Call, "3", {0x81, 0x01, 0x04, 0x3F, 0x02, 0x03, 0xFF}},
        {PresetAction::Set, "1", {0x81, 0x01, 0x04, 0x3F, 0x01, 0x01, 0xFF}},
        {PresetAction::Set, "9", {0x81, 0x01, 0x04, 0x3F, 0x01, 0x09, 0xFF}},
        {PresetAction::Set, "07", {0x81, 0x01, 0x04, 0x3F, 0x01, 0x07, 0xFF}},
        {PresetAction::Set, " 7", {0x81, 0x01, 0x04, 0x3F, 0x01, 0x07, 0xFF}},
        {PresetAction::Set, "7 ", {0x81, 0x01, 0x04, 0x3F, 0x01, 0x07, 0xFF}},
        {PresetAction::Call, "5a", {0x81, 0x01, 0x04, 0x3F, 0x02, 0x05, 0xFF}},
        {PresetAction::Clear, "+3", {0x81, 0x01, 0x04, 0x3F, 0x00, 0x03, 0xFF}},
    };
    for (const auto& c : cases) {
        const std::optional<HexCommandText> text = BuildPresetCommand(c.action, c.text);
        ASSERT_TRUE(text.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(Convert(*text), c.frame) << '"' << c.text << '"' << " -> " << *text;
    }
}

TEST(BuildPresetCommand, NothingOutsideOneToNine)
{
    for (const char* text : {"", "0", "10", "-3", "abc"})
        for (PresetAction a : {PresetAction::Set, PresetAction::Call, PresetAction::Clear})
            EXPECT_FALSE(BuildPresetCommand(a, text).has_value()) << '"' << text << '"';
}

TEST(InfraredFrames, TextsAndTheirModbusCrc)
{
    const struct {
        int id;
        Bytes frame;
    } rows[] = {
        {Ctl::AirConOn, {0x01, 0x06, 0x00, 0x01, 0x00, 0x02, 0x59, 0xCB}},
        {Ctl::AirConOff, {0x01, 0x06, 0x00, 0x01, 0x00, 0x01, 0x19, 0xCA}},
        {Ctl::Power1, {0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0B}},
        {Ctl::Power2, {0x01, 0x06, 0x00, 0x01, 0x00, 0x04, 0xD9, 0xC9}},
        {Ctl::Learn1, {0x01, 0x06, 0x00, 0x00, 0x00, 0x02, 0x08, 0x0B}},
        {Ctl::Learn2, {0x01, 0x06, 0x00, 0x00, 0x00, 0x01, 0x48, 0x0A}},
        {Ctl::Learn3, {0x01, 0x06, 0x00, 0x00, 0x00, 0x03, 0xC9, 0xCB}},
        {Ctl::Learn4, {0x01, 0x06, 0x00, 0x00, 0x00, 0x04, 0x88, 0x09}},
    };
    ASSERT_EQ(InfraredCommands().size(), 8u);
    for (const auto& r : rows) {
        const InfraredCommand* cmd = FindInfraredCommand(r.id);
        ASSERT_NE(cmd, nullptr) << r.id;
        const CommandFrame f = Convert(cmd->text);
        EXPECT_EQ(f, r.frame) << r.id;
        ASSERT_EQ(f.size(), 8u);
        // Register and value as stored beside the text, high byte first in the frame.
        EXPECT_EQ(f[2] << 8 | f[3], cmd->reg) << r.id;
        EXPECT_EQ(f[4] << 8 | f[5], cmd->value) << r.id;
        const std::uint16_t crc = Crc16Modbus(f.data(), 6);
        EXPECT_EQ(f[6], crc & 0xFF) << r.id; // low-order byte first
        EXPECT_EQ(f[7], crc >> 8) << r.id;
    }
    EXPECT_EQ(FindInfraredCommand(Ctl::HexSend), nullptr);
}

TEST(Crc16Modbus, KnownValues)
{
    const std::uint8_t airConOn[] = {0x01, 0x06, 0x00, 0x01, 0x00, 0x02};
    EXPECT_EQ(Crc16Modbus(airConOn, sizeof airConOn), 0xCB59);
    // The check value of the CRC-16/MODBUS catalogue entry, over the ASCII digits 1-9.
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16Modbus(digits, sizeof digits), 0x4B37);
    EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

} // namespace
