#include "hex_command.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct Case {
    const char* name;
    std::string text;
    CommandFrame frame;
};

// Named rows, so a failure says which form of input broke.
const Case kCases[] = {
    {"pan_tilt_up", "81 01 06 01 18 17 03 01 FF", {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF}},
    {"camera_address", "88 30 01 FF", {0x88, 0x30, 0x01, 0xFF}},
    {"pelco_d_left", "FF 01 00 04 FF 00 04", {0xFF, 0x01, 0x00, 0x04, 0xFF, 0x00, 0x04}},
    {"pelco_p_left", "A0 01 00 04 10 00 AF 15", {0xA0, 0x01, 0x00, 0x04, 0x10, 0x00, 0xAF, 0x15}},
    {"infrared", "01 06 00 01 00 02 59 CB", {0x01, 0x06, 0x00, 0x01, 0x00, 0x02, 0x59, 0xCB}},
    {"preset_joined", std::string("81 01 04 3F 01 0") + "5" + " FF", {0x81, 0x01, 0x04, 0x3F, 0x01, 0x05, 0xFF}},
    {"preset_joined_12", std::string("81 01 04 3F 01 0") + "12" + " FF", {0x81, 0x01, 0x04, 0x3F, 0x01, 0x01}},
    {"no_blanks", "8101FF", {0x81, 0x01, 0xFF}},
    {"extra_blanks", "   81  01   FF  ", {0x81, 0x01, 0xFF}},
    {"lower_case", "ff 0a", {0xFF, 0x0A}},
    {"lone_last_digit", "810 ", {0x81}},
    {"lone_last_digit_at_end", "810", {0x81}},
    {"single_digit", "8", {}},
    {"blank_inside_pair", "8 1", {}},
    {"comma", "81,01", {0x81}},
    {"tab", "81\t01", {0x81}},
    {"hex_prefix", "0x81", {}},
    {"empty", "", {}},
    {"all_blanks", "     ", {}},
    {"bad_later_pair", "81 01 G6 FF", {0x81, 0x01}},
    // U+4E2D as UTF-8 (E4 B8 AD): every byte has the high bit set and stops the conversion.
    {"non_ascii", "81 01 \xE4\xB8\xAD FF", {0x81, 0x01}},
    {"non_ascii_second_digit", "81 0\xE4\xB8\xAD", {0x81}},
    {"nul_byte", std::string("81 \0 FF", 7), {0x81}},
};

class HexTextToBytesTable : public ::testing::TestWithParam<Case> {};

TEST_P(HexTextToBytesTable, ReadsTheExpectedFrame)
{
    const Case& c = GetParam();
    CommandFrame frame{0xEE, 0xEE, 0xEE}; // leftovers must be replaced, never kept
    const int count = HexTextToBytes(c.text, frame);
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(count, static_cast<int>(frame.size()));
}

INSTANTIATE_TEST_SUITE_P(Texts, HexTextToBytesTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HexDigitValue, DigitsAndMarker)
{
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('A'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('f'), 15);
    for (char ch : {' ', 'G', 'g', 'x', '/', ':', '@', '`', '\0', '\t', static_cast<char>(0x80), static_cast<char>(0xFF)})
        EXPECT_EQ(HexDigitValue(ch), 16) << static_cast<int>(static_cast<unsigned char>(ch));
}

TEST(BytesToHexText, CanonicalPairs)
{
    EXPECT_EQ(BytesToHexText({}), "");
    EXPECT_EQ(BytesToHexText(CommandFrame{0x0A}), "0A");
    EXPECT_EQ(BytesToHexText(CommandFrame{0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF}),
              "81 01 06 01 18 17 03 01 FF");
    EXPECT_EQ(BytesToHexText(CommandFrame{0x00, 0x9F, 0xF0, 0xAB, 0xCD, 0xEF}), "00 9F F0 AB CD EF");
}

// Random texts over an alphabet rich in digits and blanks, with some bytes that stop the
// conversion: the count matches the frame, a frame never needs more than half the text,
// and the canonical text of a frame converts back to the same frame.
TEST(HexTextToBytesProperty, RandomTexts)
{
    const std::string alphabet = "0123456789abcdefABCDEF     \t,xG\x80\xE4";
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 64);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int n = length(rng);
        for (int i = 0; i < n; ++i)
            text += alphabet[pick(rng)];
        CommandFrame frame;
        const int count = HexTextToBytes(text, frame);
        ASSERT_EQ(count, static_cast<int>(frame.size())) << text;
        ASSERT_LE(frame.size(), text.size() / 2) << text;
        CommandFrame again;
        HexTextToBytes(BytesToHexText(frame), again);
        ASSERT_EQ(again, frame) << text;
    }
}

} // namespace
