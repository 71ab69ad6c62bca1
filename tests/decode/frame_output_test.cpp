// The printed forms of a record, character for character.

#include "decoder_support.h"
#include "frame_output.h"

#include <gtest/gtest.h>

namespace {

using decode_test::DecodeAll;

decode::LineFrame Decoded(const char* text, std::int64_t timeNs)
{
    auto records = DecodeAll(Hex(text));
    EXPECT_EQ(records.size(), 1u) << text;
    records.at(0).timeNs = timeNs;
    return records[0];
}

TEST(FrameOutput, TextLines)
{
    const struct {
        const char* bytes;
        std::int64_t timeNs;
        std::optional<std::int64_t> gapNs;
        const char* line;
    } kCases[] = {
        {"81 01 06 01 18 17 01 03 FF", 12'345'600'000, 100'200'000,
         "  12.3456 s  +100.2 ms  VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (pan speed 18, tilt speed 17)"},
        {"81 01 06 04 FF", 250'000, std::nullopt,
         "   0.0003 s       - ms  VISCA     81 01 06 04 FF              pan/tilt home"},
        {"FF 01 00 04 FF 00 05", 1'000'000'000, 49'960'000,
         "   1.0000 s   +50.0 ms  PELCO-D   FF 01 00 04 FF 00 05        left (pan speed FF)  [sum MISMATCH: expected 04]"},
        {"A0 01 00 00 00 00 AF 01", 2'000'000'000, 1'500'000'000,
         "   2.0000 s +1500.0 ms  PELCO-P   A0 01 00 00 00 00 AF 01     stop  [xor 2-6 ok]"},
        // PELCO-P is sound by either reading of its check byte; a frame that fits neither shows both.
        {"A0 01 02 00 00 00 AF 0C", 2'000'000'000, 0,
         "   2.0000 s    +0.0 ms  PELCO-P   A0 01 02 00 00 00 AF 0C     focus near  [xor 1-7 ok]"},
        {"A0 01 00 00 00 00 AF 05", 2'000'000'000, 0,
         "   2.0000 s    +0.0 ms  PELCO-P   A0 01 00 00 00 00 AF 05     stop  [xor 2-6 MISMATCH: expected 01, xor 1-7 MISMATCH: expected 0E]"},
        {"01 06 00 01 00 02 59 CB", 3'000'000'000, 100'000,
         "   3.0000 s    +0.1 ms  MODBUS    01 06 00 01 00 02 59 CB     send infrared command 2  [crc ok]"},
        {"13 37", 4'000'000'000, 0,
         "   4.0000 s    +0.0 ms  UNKNOWN   13 37                       unknown bytes"},
        // Times are rounded as decimals, a half away from zero (12.34565 and 0.15 have no exact
        // binary value, and a double of them rounds down).
        {"81 01 06 04 FF", 12'345'650'000, 150'000,
         "  12.3457 s    +0.2 ms  VISCA     81 01 06 04 FF              pan/tilt home"},
        // Wider than the column; a gap that goes back keeps its sign.
        {"81 01 06 04 FF", 123'456'789'100'000, -2'500'000,
         "123456.7891 s    -2.5 ms  VISCA     81 01 06 04 FF              pan/tilt home"},
        {"81 01 06 04 FF", 0, -40'000,
         "   0.0000 s    -0.0 ms  VISCA     81 01 06 04 FF              pan/tilt home"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(decode::FormatTextLine(Decoded(c.bytes, c.timeNs), c.gapNs), c.line);
}

TEST(FrameOutput, JsonLines)
{
    EXPECT_EQ(decode::FormatJsonLine(Decoded("01 06 00 01 00 02 59 CC", 1'234'567'000), 100'250'000),
              R"({"time_s":1.234567,"gap_ms":100.250,"protocol":"MODBUS","bytes":"01 06 00 01 00 02 59 CC",)"
              R"("checks":[{"check":"crc","ok":false,"expected":"59 CB","found":"59 CC"}],)"
              R"("meaning":"send infrared command 2"})");

    auto records = DecodeAll(Hex("81 01 06"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(decode::FormatJsonLine(records[0], std::nullopt),
              R"({"time_s":0.000000,"gap_ms":null,"protocol":"UNKNOWN","bytes":"81 01 06","checks":[],)"
              R"("incomplete":"VISCA","meaning":"incomplete VISCA frame"})");

    EXPECT_EQ(decode::FormatJsonLine(Decoded("81 01 06 04 FF", 5'000'000'500), 999'999'999'500).substr(0, 43),
              R"({"time_s":5.000001,"gap_ms":1000000.000,"pr)");

    EXPECT_EQ(decode::JsonString("a\"b\\c\nd"), R"("a\"b\\c\u000ad")");
    // Every control character is escaped, 1B and 1F as well as those below 10.
    EXPECT_EQ(decode::JsonString("\x1b[0m\x1f\x10"), R"("\u001b[0m\u001f\u0010")");
}

} // namespace
