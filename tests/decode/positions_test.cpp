// Position answers read as values, by the public layouts: VISCA's nibbles (pan and tilt two's
// complement), PELCO-D's two bytes high first (tilt below zero counted back from 36000).

#include "decoder_support.h"
#include "inquiry_tables.h"
#include "positions.h"

#include <gtest/gtest.h>

namespace {

using decode::Axis;
using decode::Position;

decode::LineFrame Decoded(const std::string& text)
{
    const auto records = decode_test::DecodeAll(Hex(text));
    EXPECT_EQ(records.size(), 1u) << text;
    return records.at(0);
}

TEST(Positions, AnswersReadAsValues)
{
    const struct {
        const char* question;
        const char* answer;
        bool read;
        Position position;  // what it holds after the answer, from an empty one
    } kCases[] = {
        {"81 09 06 12 FF", "90 50 00 01 02 03 0F 0F 00 00 FF", true, {.pan = 0x0123, .tilt = -256}},
        {"81 09 06 12 FF", "90 50 0F 06 07 00 00 05 01 00 FF", true, {.pan = -2448, .tilt = 1296}},
        {"82 09 06 12 FF", "A0 50 00 00 00 01 00 00 00 02 FF", true, {.pan = 1, .tilt = 2}},
        {"81 09 04 47 FF", "90 50 04 00 00 00 FF", true, {.zoom = 0x4000}},
        {"81 09 04 48 FF", "90 50 01 00 00 00 FF", true, {.focus = 0x1000}},
        {"FF 01 00 51 00 00 52", "FF 01 00 59 30 39 C3", true, {.pan = 12345, .panTurn = 36000}},
        {"FF 01 00 53 00 00 54", "FF 01 00 5B 88 B8 9C", true, {.tilt = -1000}},
        {"FF 01 00 53 00 00 54", "FF 01 00 5B 23 28 A7", true, {.tilt = 9000}},
        {"FF 01 00 55 00 00 56", "FF 01 00 5D 12 34 A4", true, {.zoom = 0x1234}},
        // No position answer to the question.
        {"81 09 04 00 FF", "90 50 02 FF", false, {}},
        {"81 09 06 12 FF", "90 60 02 FF", false, {}},
        {"81 09 06 12 FF", "A0 50 00 01 02 03 0F 0F 00 00 FF", false, {}},
        {"81 09 04 47 FF", "90 50 01 02 03 FF", false, {}},
        {"FF 01 00 53 00 00 54", "FF 01 00 59 30 39 C3", false, {}},
        {"FF 01 00 51 00 00 52", "FF 01 00 59 30 39 C4", false, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.question) + " -> " + c.answer);
        Position p;
        EXPECT_EQ(decode::ReadPosition(Decoded(c.answer), Hex(c.question), p), c.read);
        EXPECT_EQ(p, c.position);
    }
    // One answer sets its fields only.
    Position p{.pan = 5, .tilt = 6, .zoom = 7};
    ASSERT_TRUE(decode::ReadPosition(Decoded("90 50 00 00 00 09 FF"), Hex("81 09 04 48 FF"), p));
    EXPECT_EQ(p, (Position{.pan = 5, .tilt = 6, .zoom = 7, .focus = 9}));
}

TEST(Positions, PositionInquiriesOfEachProtocol)
{
    std::vector<std::string> visca, pelco;
    for (const InquiryRow* row : decode::PositionInquiries(decode::LineProtocol::Visca))
        visca.push_back(row->text);
    for (const InquiryRow* row : decode::PositionInquiries(decode::LineProtocol::PelcoD))
        pelco.push_back(row->text);
    EXPECT_EQ(visca, (std::vector<std::string>{"81 09 06 12 FF", "81 09 04 47 FF", "81 09 04 48 FF"}));
    EXPECT_EQ(pelco, (std::vector<std::string>{"FF 01 00 51 00 00 52", "FF 01 00 53 00 00 54", "FF 01 00 55 00 00 56"}));
    EXPECT_TRUE(decode::PositionInquiries(decode::LineProtocol::PelcoP).empty());
}

TEST(Positions, MovedTakesAPanThatGoesRoundTheShorterWay)
{
    const struct {
        Axis axis;
        Position before, after;
        std::optional<int> moved;
    } kCases[] = {
        {Axis::Pan, {.pan = -100}, {.pan = 300}, 400},
        {Axis::Tilt, {.tilt = 50}, {.tilt = -20}, -70},
        {Axis::Zoom, {.zoom = 0}, {.zoom = 0x800}, 0x800},
        {Axis::Focus, {.focus = 1}, {}, std::nullopt},
        {Axis::Pan, {.pan = 35990, .panTurn = 36000}, {.pan = 10, .panTurn = 36000}, 20},
        {Axis::Pan, {.pan = 10, .panTurn = 36000}, {.pan = 35000, .panTurn = 36000}, -1010},
        {Axis::Pan, {.pan = 0, .panTurn = 36000}, {.pan = 17000, .panTurn = 36000}, 17000},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(decode::Moved(c.axis, c.before, c.after), c.moved) << static_cast<int>(c.axis);
}

} // namespace
