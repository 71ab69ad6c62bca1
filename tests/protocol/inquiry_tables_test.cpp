// The inquiries Brenlo asks and the commands that leave a camera as it was: their shape, and
// the commands built from inquiry answers, typed out from the public VISCA and PELCO-D lists.

#include "command_tables.h"
#include "control_ids.h"
#include "inquiry_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

CommandFrame Bytes(const std::string& text)
{
    CommandFrame frame;
    HexTextToBytes(text, frame);
    return frame;
}

// Every VISCA inquiry is 8x 09 .. FF to camera 1, each key once, the version inquiry first; every
// PELCO-D query is a sound 7-byte frame to address 1.
TEST(InquiryTables, RowsAreWellFormed)
{
    std::set<std::string> keys;
    for (const InquiryRow& row : ViscaInquiries()) {
        SCOPED_TRACE(row.key);
        const CommandFrame b = Bytes(row.text);
        ASSERT_GE(b.size(), 5u);
        EXPECT_EQ(b[0], 0x81);
        EXPECT_EQ(b[1], 0x09);
        EXPECT_EQ(b.back(), 0xFF);
        EXPECT_EQ(BytesToHexText(b), row.text) << "not in the canonical form";
        EXPECT_TRUE(keys.insert(row.key).second) << "key twice";
    }
    EXPECT_STREQ(ViscaInquiries().front().text, "81 09 00 02 FF");
    for (const InquiryRow& row : PelcoDQueries()) {
        SCOPED_TRACE(row.key);
        const CommandFrame b = Bytes(row.text);
        ASSERT_EQ(b.size(), 7u);
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[1], 0x01);
        EXPECT_EQ(static_cast<std::uint8_t>(b[1] + b[2] + b[3] + b[4] + b[5]), b[6]);
    }
}

// A set-again row sends its inquiry's answer data back: each has the inquiry of its key, and
// the command read back finds its row.
TEST(InquiryTables, SetAgainCommandsSendTheAnswerBack)
{
    const struct {
        const char* key;
        const char* data;     // the inquiry answer's data, y0 50 <data> FF
        const char* command;  // typed out from the command list
    } kCases[] = {
        {"power", "02", "81 01 04 00 02 FF"},
        {"white_balance", "03", "81 01 04 35 03 FF"},
        {"red_gain", "00 00 08 0C", "81 01 04 43 00 00 08 0C FF"},
        {"zoom_position", "01 02 03 04", "81 01 04 47 01 02 03 04 FF"},
        {"ir_receive", "02", "81 01 06 08 02 FF"},
        {"pan_tilt_position", "0F 0F 0A 00 00 01 02 03", "81 01 06 02 18 17 0F 0F 0A 00 00 01 02 03 FF"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        const SettingCommand* row = FindSettingCommand(Bytes(c.command));
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->key, c.key);
        EXPECT_EQ(SettingCommandText(*row, Bytes(c.data)), c.command);
        // To another camera, and with the data one byte short: still its row, and none.
        CommandFrame other = Bytes(c.command);
        other[0] = 0x83;
        EXPECT_EQ(FindSettingCommand(other), row);
        other.erase(other.end() - 2);
        EXPECT_EQ(FindSettingCommand(other), nullptr);
    }
    for (const SettingCommand& row : SettingCommands()) {
        SCOPED_TRACE(row.key);
        EXPECT_NE(row.prefix == nullptr, row.control == 0) << "a row is set-again or a move undone, never both";
        if (row.prefix) {
            const InquiryRow* inquiry = FindInquiryRow(ViscaInquiries(), row.key);
            ASSERT_NE(inquiry, nullptr) << "no inquiry reads what it sets";
            EXPECT_GT(row.dataBytes, 0u);
        }
    }
    EXPECT_EQ(FindSettingCommand(Bytes("81 01 04 47 01 02 03 04 05 06 07 08 FF")), nullptr) << "zoom and focus direct";
    EXPECT_EQ(FindSettingCommand(Bytes("81 09 04 00 FF")), nullptr);
}

// A move undone at once is the dialog's own move and stop.
TEST(InquiryTables, MovesUndoneAtOnceAreTheDialogsTexts)
{
    const struct {
        const char* key;
        const char* move;
        const char* stop;
    } kCases[] = {
        {"pan_left", "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"},
        {"tilt_down", "81 01 06 01 18 17 03 02 FF", "81 01 06 01 18 17 03 03 FF"},
        {"zoom_tele", "81 01 04 07 02 FF", "81 01 04 07 00 FF"},
        {"zoom_wide", "81 01 04 07 03 FF", "81 01 04 07 00 FF"},
        {"focus_near", "81 01 04 08 03 FF", "81 01 04 08 00 FF"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        const auto rows = SettingCommands();
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const SettingCommand& r) { return std::string(r.key) == c.key; });
        ASSERT_NE(it, rows.end());
        HexCommandText move, stop;
        ASSERT_TRUE(MoveAndStop(*it, move, stop));
        EXPECT_EQ(move, c.move);
        EXPECT_EQ(stop, c.stop);
        EXPECT_TRUE(it->moves);
    }
    HexCommandText move, stop;
    EXPECT_FALSE(MoveAndStop(*FindSettingCommand(Bytes("81 01 04 00 02 FF")), move, stop));
}

} // namespace
