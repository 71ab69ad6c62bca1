// Expectations judged on readings typed out, where the edges are: a move of exactly the
// tolerance, one the other way, a PELCO-D pan that passes 0; and the readings a script links:
// what an expectation compares with, and which preset-set reads its preset.

#include "expectations.h"
#include "send_script.h"
#include "send_steps.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using decode::Position;

// A PELCO-D reading: pan in hundredths of a degree, going round at 36000.
Position PelcoD(int pan, int tilt, int zoom) { return {pan, tilt, zoom, std::nullopt, 36000}; }

TEST(Expectations, VerdictsAtTheEdges)
{
    const Position home{0, 0, 0, 4096};
    const struct {
        const char* name;
        const char* way;  // expect-moved's; null: expect-still
        Position before, after;
        bool met;
        const char* words;
    } kCases[] = {
        {"MoreThanTheTolerance", "left", home, {-33, 0, 0, 4096}, true, "pan moved 33 to the left, more than 32"},
        {"JustTheTolerance", "left", home, {-32, 0, 0, 4096}, false, "pan moved 32 to the left, not more than 32 to the left"},
        {"TheOtherWay", "left", home, {500, 0, 0, 4096}, false, "pan moved 500 to the right, not to the left"},
        {"TiltDown", "down", home, {0, -100, 0, 4096}, true, "tilt moved 100 down, more than 32"},
        {"FocusFar", "far", {0, 0, 0, 8000}, home, true, "focus moved 3904 toward far, more than 32"},
        {"PelcoDPanRightPastZero", "right", PelcoD(35990, 0, 0), PelcoD(50, 0, 0), true, "pan moved 60 to the right, more than 32"},
        {"PelcoDPanLeftPastZero", "right", PelcoD(50, 0, 0), PelcoD(35990, 0, 0), false, "pan moved 60 to the left, not to the right"},
        {"StillWithinTheTolerance", nullptr, home, {32, -32, 32, 4064}, true,
         "nothing moved more than 32 (pan 32, tilt -32, zoom 32, focus -32)"},
        {"NotStill", nullptr, home, {0, 33, 0, 5000}, false, "tilt moved 33 up, focus moved 904 toward near, more than 32"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const send::Verdict v = c.way ? send::JudgeMoved(*send::FindWay(c.way), c.before, c.after, 32)
                                      : send::JudgeStill(c.before, c.after, 32);
        EXPECT_EQ(v.met, c.met);
        EXPECT_EQ(v.words, c.words);
    }
    EXPECT_TRUE(send::JudgePreset(2, home, {10, -10, 0, 4100}, 32).met);
    EXPECT_EQ(send::JudgePreset(2, home, {0, 0, 800, 4096}, 32).words, "not at preset 2: zoom off by 800 toward tele, more than 32");
}

TEST(Expectations, AScriptLinksItsReadings)
{
    constexpr ProtocolSelection kVisca{true, false, false}, kPelcoD{false, true, false}, kPelcoP{false, false, true};
    const struct {
        std::vector<std::string> steps;
        ProtocolSelection protocol;
        const char* error;  // empty: read
    } kCases[] = {
        {{"expect-still"}, kVisca, "expect-still needs a position step before it: it compares a new reading with the last one"},
        {{"left", "expect-moved", "left"}, kVisca, "expect-moved left needs a position step before it"},
        {{"position", "preset-set", "2", "expect-preset", "1"}, kVisca, "expect-preset 1 needs a preset-set 1 before it"},
        {{"expect-preset", "1", "preset-set", "1"}, kVisca, "expect-preset 1 needs a preset-set 1 before it"},
        {{"position", "expect-moved", "sideways"}, kVisca, "expect-moved needs a way: left, right, up, down, tele, wide, near or far, not 'sideways'"},
        {{"position", "expect-moved", "near"}, kPelcoD, "expect-moved near needs the focus position, which PELCO-D cannot ask"},
        {{"position"}, kPelcoP, "position needs VISCA or PELCO-D: PELCO-P has no position inquiry"},
        {{"expect-still"}, {}, "expect-still needs a protocol"},
        {{"preset-set", "1", "expect-preset", "1", "expect-still"}, kVisca, ""},  // an expectation is a reading too
    };
    for (const auto& c : kCases) {
        std::string error;
        const auto steps = send::ReadSteps(c.steps, c.protocol, error);
        EXPECT_EQ(steps.has_value(), std::string(c.error).empty()) << c.steps.front() << ": " << error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }

    // The preset-set an expect-preset looks back on reads where the preset is; another does not.
    std::string error;
    const auto steps = send::ReadSteps({"preset-set", "1", "preset-set", "2", "left", "preset-call", "1", "expect-preset", "1"}, kVisca, error);
    ASSERT_TRUE(steps) << error;
    const std::vector<HexCommandText> reading{"81 09 06 12 FF", "81 09 04 47 FF", "81 09 04 48 FF"};
    EXPECT_EQ((*steps)[0].inquiries, reading);
    EXPECT_TRUE((*steps)[1].inquiries.empty());
    EXPECT_EQ((*steps)[4].inquiries, reading);
    EXPECT_EQ(send::FramesText((*steps)[0]), "81 01 04 3F 01 01 FF + 81 09 06 12 FF, 81 09 04 47 FF, 81 09 04 48 FF");

    // In a script, the line of the expectation is named.
    std::istringstream script("position\n# then\nexpect-preset 4\n");
    EXPECT_FALSE(send::ReadScript(script, "s", kVisca, error));
    EXPECT_EQ(error.rfind("s:3: expect-preset 4 needs a preset-set 4 before it", 0), 0u) << error;
}

} // namespace
