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

namespace {

using decode::CameraModelOptions;

constexpr std::int64_t kMs = 1'000'000;

// Where the camera is, by its own answers: "pan/tilt 0x0360 0x0000", "zoom 0x0800".
struct Step {
    std::int64_t ms;
    const char* frame;
    const char* answers;  // "@T bytes, ..." with T in ms; nullptr: not looked at
};

std::string InMs(CameraModel& model, const std::string& text, std::int64_t ms)
{
    std::string out;
    auto records = DecodeAll(Hex(text));
    EXPECT_EQ(records.size(), 1u) << text;
    records.at(0).timeNs = ms * kMs;
    for (const auto& a : model.AnswersTo(records[0]))
        out += (out.empty() ? "@" : ", @") + std::to_string(a.dueNs / kMs) + " " + BytesToHexText(a.bytes);
    return out;
}

struct MotionCase {
    const char* name;
    std::vector<Step> steps;
    std::int64_t delayMs = 0;
    std::int64_t moveMs = 0;
    std::array<bool, 4> stuck{};
};

// Expected positions from the model's units (brenlo-monitor(1)): a VISCA speed byte VV is
// VV * 72 a second, PELCO-D turbo 2160 (answered in hundredths of a degree, 125 for 18 units),
// zoom and focus at standard speed 4096 and 14336 a second; pan within +-2448, tilt -432 to 1296.
const MotionCase kMotion[] = {
    {"PanDrivesAtItsSpeedAndStopsAtItsLimit",
     {{0, "81 01 06 01 18 17 02 03 FF", "@0 90 41 FF, @0 90 51 FF"},
      {500, "81 09 06 12 FF", "@500 90 50 00 03 06 00 00 00 00 00 FF"},       // 864 right
      {10000, "81 09 06 12 FF", "@10000 90 50 00 09 09 00 00 00 00 00 FF"},   // the limit, 2448
      {10000, "81 01 06 01 18 17 01 01 FF", nullptr},                          // left and up
      {10500, "81 09 06 12 FF", "@10500 90 50 00 06 03 00 00 03 03 0C FF"},   // 1584, tilt 828
      {10500, "81 01 06 01 18 17 03 03 FF", nullptr},
      {20000, "81 09 06 12 FF", "@20000 90 50 00 06 03 00 00 03 03 0C FF"}}},
    {"StuckPanCompletesAndStaysWhileTiltMoves",
     {{0, "81 01 06 01 18 17 02 02 FF", "@0 90 41 FF, @0 90 51 FF"},
      {500, "81 09 06 12 FF", "@500 90 50 00 00 00 00 0F 0E 05 00 FF"},       // tilt at its limit, -432
      {600, "81 01 06 02 18 17 00 00 01 00 00 00 00 00 FF", "@600 90 41 FF, @600 90 51 FF"},
      {700, "81 09 06 12 FF", "@700 90 50 00 00 00 00 00 00 00 00 FF"}},
     0, 0, {true, false, false, false}},
    {"ZoomAndFocusDriveAtStandardSpeed",
     {{0, "81 01 04 07 02 FF", nullptr}, {0, "81 01 04 08 03 FF", nullptr},
      {500, "81 09 04 47 FF", "@500 90 50 00 08 00 00 FF"},                    // 2048 toward tele
      {500, "81 09 04 48 FF", "@500 90 50 02 0C 00 00 FF"},                    // 0x1000 + 7168 toward near
      {500, "81 01 04 07 37 FF", nullptr},                                     // wide at variable speed 7: twice
      {750, "81 09 04 47 FF", "@750 90 50 00 00 00 00 FF"}}},
    {"PresetsStoreAndRecallInTheMoveTime",
     {{0, "81 01 06 01 18 17 02 03 FF", nullptr}, {500, "81 01 06 01 18 17 03 03 FF", nullptr},
      {600, "81 01 04 3F 01 03 FF", "@610 90 41 FF, @620 90 51 FF"},          // stored at pan 864
      {700, "81 01 06 04 FF", "@710 90 41 FF, @1700 90 51 FF"},               // home, in one second
      {1200, "81 09 06 12 FF", "@1210 90 50 00 01 0B 00 00 00 00 00 FF"},     // halfway: 432
      {2000, "81 01 04 3F 02 03 FF", "@2010 90 41 FF, @3000 90 51 FF"},
      {3000, "81 09 06 12 FF", "@3010 90 50 00 03 06 00 00 00 00 00 FF"},
      {3000, "81 09 04 3F FF", "@3010 90 50 03 FF"},                          // the preset last recalled
      {3100, "81 01 04 3F 02 07 FF", "@3110 90 41 FF, @3120 90 51 FF"}},      // never stored: nothing
     10, 1000},
    {"PelcoDDrivesAndAnswersItsQueries",
     {{0, "FF 01 00 02 FF 00 02", ""}, {500, "FF 01 00 51 00 00 52", "@500 FF 01 00 59 1D 4C C3"},  // 1080: 75 degrees
      {500, "FF 01 00 10 00 FF 10", ""},                                       // down, and pan stops
      {600, "FF 01 00 53 00 00 54", "@600 FF 01 00 5B 86 C4 A6"},             // -216 units: 34500 (-15 degrees)
      {600, "FF 01 00 51 00 00 52", "@600 FF 01 00 59 1D 4C C3"},
      {600, "FF 01 00 00 00 00 01", ""}, {600, "FF 01 00 20 00 00 21", ""},   // tele
      {1100, "FF 01 00 55 00 00 56", "@1100 FF 01 00 5D 08 00 66"},
      {1100, "FF 02 00 51 00 00 53", ""}, {1100, "FF 01 00 51 00 00 53", ""}}},  // another address, a wrong sum
    {"PelcoDPresetsAndPositionsShareTheHead",
     {{0, "FF 01 00 4B 23 28 97", ""},                                          // pan 90 degrees: 1296
      {0, "81 09 06 12 FF", "@0 90 50 00 05 01 00 00 00 00 00 FF"},
      {0, "FF 01 00 03 00 05 09", ""}, {0, "81 01 06 04 FF", nullptr},
      {0, "FF 01 00 07 00 05 0D", ""},
      {0, "FF 01 00 51 00 00 52", "@0 FF 01 00 59 23 28 A5"}}},
};

class CameraModelMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(CameraModelMotion, PositionsFollowTheDrives)
{
    const MotionCase& c = GetParam();
    CameraModel model(CameraModelOptions{.delayNs = c.delayMs * kMs, .moveNs = c.moveMs * kMs, .stuck = c.stuck});
    for (const Step& s : c.steps) {
        const std::string got = InMs(model, s.frame, s.ms);
        if (s.answers) {
            EXPECT_EQ(got, s.answers) << s.frame << " at " << s.ms << " ms";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraModelMotion, ::testing::ValuesIn(kMotion),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings the model keeps read back as they were set; what it does not have is a syntax
// error.
TEST(CameraModel, SettingsReadBackAsSet)
{
    CameraModel model(0, std::nullopt);
    EXPECT_EQ(InMs(model, "81 09 04 35 FF", 0), "@0 90 50 00 FF");
    EXPECT_EQ(InMs(model, "81 01 04 35 03 FF", 0), "@0 90 41 FF, @0 90 51 FF");
    EXPECT_EQ(InMs(model, "81 09 04 35 FF", 0), "@0 90 50 03 FF");
    EXPECT_EQ(InMs(model, "81 01 04 43 00 00 0A 01 FF", 0), "@0 90 41 FF, @0 90 51 FF");
    EXPECT_EQ(InMs(model, "81 09 04 43 FF", 0), "@0 90 50 00 00 0A 01 FF");
    EXPECT_EQ(InMs(model, "81 09 00 02 FF", 0), "@0 90 50 00 00 00 01 01 00 02 FF");
    EXPECT_EQ(InMs(model, "81 09 7E 7E 00 FF", 0), "@0 90 60 02 FF");
}

// A recorded camera answers as it did: its replies (the kept settings and positions starting
// where it was, then following what is done), its errors, no answer where it gave none; a
// command it refused refused, one it only acknowledged never completed (and its socket free).
TEST(CameraModel, RecordedCameraAnswersAsItDid)
{
    using O = decode::RecordedCamera::Outcome;
    decode::RecordedCamera recorded;
    recorded.inquiries = {
        {Hex("81 09 00 02 FF"), "", O::Reply, Hex("90 50 00 01 05 13 01 20 02 FF")},
        {Hex("81 09 04 47 FF"), "", O::Reply, Hex("90 50 01 00 00 00 FF")},
        {Hex("81 09 04 35 FF"), "", O::Reply, Hex("90 50 05 FF")},
        {Hex("81 09 04 4F FF"), "", O::Error, {}, 0x02},
        {Hex("81 09 04 5B FF"), "", O::NoReply},
        {Hex("81 09 7E 7E 00 FF"), "", O::Reply, Hex("90 50 00 01 02 03 04 05 06 07 08 09 0A 0B 0C FF")},
    };
    recorded.commands = {
        {Hex("81 01 04 63 00 FF"), "picture_effect", O::Error, {}, 0x41},
        {Hex("81 01 04 33 03 FF"), "backlight", O::AckOnly},
    };
    CameraModel model(CameraModelOptions{.delayNs = 0, .recorded = recorded});
    EXPECT_EQ(InMs(model, "81 09 00 02 FF", 0), "@0 90 50 00 01 05 13 01 20 02 FF");
    EXPECT_EQ(InMs(model, "81 09 04 47 FF", 0), "@0 90 50 01 00 00 00 FF");
    EXPECT_EQ(InMs(model, "81 01 04 07 02 FF", 0), "@0 90 41 FF, @0 90 51 FF");
    EXPECT_EQ(InMs(model, "81 09 04 47 FF", 500), "@500 90 50 01 08 00 00 FF");
    EXPECT_EQ(InMs(model, "81 09 04 35 FF", 500), "@500 90 50 05 FF");
    EXPECT_EQ(InMs(model, "81 01 04 35 01 FF", 500), "@500 90 41 FF, @500 90 51 FF");
    EXPECT_EQ(InMs(model, "81 09 04 35 FF", 500), "@500 90 50 01 FF");
    EXPECT_EQ(InMs(model, "81 09 04 4F FF", 500), "@500 90 60 02 FF");
    EXPECT_EQ(InMs(model, "81 09 04 5B FF", 500), "");
    EXPECT_EQ(InMs(model, "81 09 7E 7E 00 FF", 500), "@500 90 50 00 01 02 03 04 05 06 07 08 09 0A 0B 0C FF");
    // Refused with any value, by its key.
    EXPECT_EQ(InMs(model, "81 01 04 63 02 FF", 500), "@500 90 61 41 FF");
    EXPECT_EQ(InMs(model, "81 01 04 33 02 FF", 500), "@500 90 41 FF");
    EXPECT_EQ(InMs(model, "81 01 04 33 02 FF", 500), "@500 90 41 FF");
    EXPECT_EQ(InMs(model, "81 01 04 33 02 FF", 500), "@500 90 41 FF") << "an ACK-only command holds no socket";
    // What the report does not hold: as the model.
    EXPECT_EQ(InMs(model, "81 09 04 00 FF", 500), "@500 90 50 02 FF");
}

} // namespace
