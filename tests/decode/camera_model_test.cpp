// The camera model on frames with times of the test's choosing: which answers, at what time.
// Expected bytes from the public VISCA and Modbus RTU descriptions.

#include "camera_model.h"
#include "decoder_support.h"
#include "hex_bytes.h"
#include "hex_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using decode::CameraModel;
using decode_test::DecodeAll;

constexpr std::int64_t kDelay = 100;  // ns: the model's clock is the frames'

// "@100 90 41 FF, @200 90 51 FF": each answer with its due time.
std::string AnswersTo(CameraModel& model, const std::string& text, std::int64_t timeNs)
{
    auto records = DecodeAll(Hex(text));
    EXPECT_EQ(records.size(), 1u) << text;
    records.at(0).timeNs = timeNs;
    std::string out;
    for (const auto& a : model.AnswersTo(records[0]))
        out += (out.empty() ? "@" : ", @") + std::to_string(a.dueNs) + " " + BytesToHexText(a.bytes);
    return out;
}

// A socket is busy from the command until its completion, not only until its ACK: a third
// command after both ACKs and before the completions finds the buffer full, and one at the
// first completion gets that socket.
TEST(CameraModel, ASocketIsBusyUntilItsCompletion)
{
    CameraModel model(kDelay, std::nullopt);
    EXPECT_EQ(AnswersTo(model, "81 01 06 04 FF", 0), "@100 90 41 FF, @200 90 51 FF");
    EXPECT_EQ(AnswersTo(model, "81 01 06 05 FF", 0), "@100 90 42 FF, @200 90 52 FF");
    EXPECT_EQ(AnswersTo(model, "81 01 04 07 00 FF", 150), "@250 90 60 03 FF");
    EXPECT_EQ(AnswersTo(model, "81 01 04 07 00 FF", 200), "@300 90 41 FF, @400 90 51 FF");
    // An inquiry needs no socket.
    EXPECT_EQ(AnswersTo(model, "81 09 04 00 FF", 250), "@350 90 50 02 FF");
}

// --answer-error: codes 01-03 belong to no socket, the others to the command's socket 1.
TEST(CameraModel, AnswerErrorNamesASocketOnlyWhereTheCodeHasOne)
{
    const struct {
        std::uint8_t code;
        const char* answer;
    } kCases[] = {{0x02, "@100 90 60 02 FF"}, {0x03, "@100 90 60 03 FF"}, {0x04, "@100 90 61 04 FF"},
                  {0x41, "@100 90 61 41 FF"}};
    for (const auto& c : kCases) {
        CameraModel model(kDelay, c.code);
        EXPECT_EQ(AnswersTo(model, "81 01 06 04 FF", 0), c.answer) << int(c.code);
    }
}

// Focus mode: auto at first; manual, auto and the toggle change it; the inquiry tells.
TEST(CameraModel, FocusModeInquiry)
{
    CameraModel model(0, std::nullopt);
    const struct {
        const char* command;  // nullptr: none before the inquiry
        const char* mode;
    } kSteps[] = {{nullptr, "90 50 02 FF"},          {"81 01 04 38 03 FF", "90 50 03 FF"},
                  {"81 01 04 38 10 FF", "90 50 02 FF"}, {"81 01 04 38 10 FF", "90 50 03 FF"},
                  {"81 01 04 38 02 FF", "90 50 02 FF"}};
    std::int64_t t = 0;
    for (const auto& s : kSteps) {
        if (s.command)
            AnswersTo(model, s.command, t += 10);
        t += 10;
        EXPECT_EQ(AnswersTo(model, "81 09 04 38 FF", t), "@" + std::to_string(t) + " " + s.mode) << s.command;
    }
}

// The infrared module echoes a register write and refuses every other function with exception
// 01, its CRC low byte first.
TEST(CameraModel, InfraredModuleAnswers)
{
    CameraModel model(kDelay, std::nullopt);
    EXPECT_EQ(AnswersTo(model, "01 06 00 01 00 02 59 CB", 0), "@100 01 06 00 01 00 02 59 CB");
    EXPECT_EQ(AnswersTo(model, "01 03 00 00 00 01 84 0A", 0), "@100 01 83 01 80 F0");
    EXPECT_EQ(AnswersTo(model, "02 06 00 01 00 02 59 F8", 0), "");
}

} // namespace
