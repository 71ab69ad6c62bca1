// The camera model that moves, through brenlo-monitor --answer on each kind of line: a
// pseudo-terminal (--device on the slave), raw TCP and VISCA over IP. The test drives it with
// the dialog's own command texts and reads where it is with the position inquiries, as
// brenlo-send will; what the camera did comes from its own answers.

#include "camera_line.h"
#include "command_tables.h"
#include "control_ids.h"
#include "files.h"
#include "inquiry_tables.h"
#include "positions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = CameraLine::Clock;

constexpr int kTolerance = 32;  // brenlo-send's default, in the camera's units

const char* Press(int control, bool visca) { return visca ? FindPressReleaseCommand(control)->press.visca : FindPressReleaseCommand(control)->press.pelcoD; }
const char* Release(int control, bool visca)
{
    return visca ? FindPressReleaseCommand(control)->release.visca : FindPressReleaseCommand(control)->release.pelcoD;
}

enum class Did { Moved, Still, NoAnswer };

struct MotionCase {
    const char* name;
    std::vector<std::string> options;
    bool visca;
    int control;           // pressed for 500 ms, then released
    decode::Axis axis;     // the axis looked at
    int direction;         // +1: it grows (right, up, tele, near), -1 the other way
    Did did;               // what the camera did, by its options
};

const MotionCase kCases[] = {
    {"PanRight", {}, true, Ctl::Right, decode::Axis::Pan, +1, Did::Moved},
    {"TiltUp", {}, true, Ctl::Up, decode::Axis::Tilt, +1, Did::Moved},
    {"TiltDown", {}, true, Ctl::Down, decode::Axis::Tilt, -1, Did::Moved},
    {"ZoomTele", {}, true, Ctl::ZoomMinus, decode::Axis::Zoom, +1, Did::Moved},
    {"StuckPan", {"--stuck", "pan"}, true, Ctl::Left, decode::Axis::Pan, 0, Did::Still},
    {"StuckZoomAndTilt", {"--stuck", "zoom", "--stuck", "tilt"}, true, Ctl::ZoomPlus, decode::Axis::Zoom, 0, Did::Still},
    {"PelcoDPanLeft", {}, false, Ctl::Left, decode::Axis::Pan, -1, Did::Moved},
    {"PelcoDZoomTele", {}, false, Ctl::ZoomPlus, decode::Axis::Zoom, +1, Did::Moved},
    {"PelcoDStuckTilt", {"--stuck", "tilt"}, false, Ctl::Up, decode::Axis::Tilt, 0, Did::Still},
};

struct LineCase {
    std::string kind;
    MotionCase motion;
};

std::vector<LineCase> AllLines()
{
    std::vector<LineCase> all;
    for (const char* kind : {"pty", "tcp", "visca-ip"})
        for (const MotionCase& c : kCases)
            if (c.visca || std::string(kind) != "visca-ip")  // VISCA over IP carries VISCA only
                all.push_back({kind, c});
    return all;
}

class CameraMotion : public ::testing::TestWithParam<LineCase> {};

// Half a second of the dialog's drive moves the camera well past the tolerance; a stuck axis
// completes the drive and stays.
TEST_P(CameraMotion, HalfASecondOfDrive)
{
    const MotionCase& c = GetParam().motion;
    const auto protocol = c.visca ? decode::LineProtocol::Visca : decode::LineProtocol::PelcoD;
    CameraLine camera(GetParam().kind, c.options);
    ASSERT_TRUE(camera.Ready());
    const auto before = camera.Where(protocol);
    ASSERT_TRUE(before);
    if (c.visca) {
        EXPECT_EQ(camera.Command(Press(c.control, true)), (std::vector<std::string>{"90 41 FF", "90 51 FF"}));
        std::this_thread::sleep_for(milliseconds(500));
        EXPECT_EQ(camera.Command(Release(c.control, true)), (std::vector<std::string>{"90 41 FF", "90 51 FF"}));
    } else {
        ASSERT_TRUE(camera.Send(Hex(Press(c.control, false))));
        std::this_thread::sleep_for(milliseconds(500));
        ASSERT_TRUE(camera.Send(Hex(Release(c.control, false))));
        EXPECT_FALSE(camera.Next(milliseconds(200))) << "a PELCO-D drive is not answered";
    }
    const auto after = camera.Where(protocol);
    ASSERT_TRUE(after);
    const int moved = decode::Moved(c.axis, *before, *after).value_or(0);
    if (c.did == Did::Moved)
        EXPECT_GT(moved * c.direction, 10 * kTolerance) << moved;
    else
        EXPECT_LE(std::abs(moved), kTolerance) << moved;
}

INSTANTIATE_TEST_SUITE_P(Lines, CameraMotion, ::testing::ValuesIn(AllLines()), [](const auto& info) {
    std::string kind = info.param.kind == "visca-ip" ? "ViscaIp" : info.param.kind == "tcp" ? "Tcp" : "Pty";
    return kind + info.param.motion.name;
});

// A preset recall with --move-time completes when the move ends, where the preset was stored;
// home goes back to the middle.
TEST(CameraMotion, PresetRecallTakesTheMoveTime)
{
    for (const char* kind : {"pty", "visca-ip"}) {
        SCOPED_TRACE(kind);
        CameraLine camera(kind, {"--move-time", "400"});
        ASSERT_TRUE(camera.Ready());
        camera.Command(Press(Ctl::Right, true));
        std::this_thread::sleep_for(milliseconds(300));
        camera.Command(Release(Ctl::Right, true));
        const auto stored = camera.Where(decode::LineProtocol::Visca);
        ASSERT_TRUE(stored && stored->pan > kTolerance);
        EXPECT_EQ(camera.Command("81 01 04 3F 01 01 FF").back(), "90 51 FF");
        const auto homeSent = Clock::now();
        Clock::time_point homeDone;
        EXPECT_EQ(camera.Command(FindSingleCommand(Ctl::Origin)->text.visca, &homeDone).back(), "90 51 FF");
        EXPECT_GE(homeDone - homeSent, milliseconds(400));
        const auto home = camera.Where(decode::LineProtocol::Visca);
        ASSERT_TRUE(home);
        EXPECT_EQ(home->pan, 0);
        const auto recallSent = Clock::now();
        Clock::time_point recalled;
        EXPECT_EQ(camera.Command("81 01 04 3F 02 01 FF", &recalled).back(), "90 51 FF");
        EXPECT_GE(recalled - recallSent, milliseconds(400));
        const auto back = camera.Where(decode::LineProtocol::Visca);
        ASSERT_TRUE(back);
        EXPECT_LE(std::abs(decode::Moved(decode::Axis::Pan, *stored, *back).value_or(9999)), kTolerance);
        EXPECT_LE(std::abs(decode::Moved(decode::Axis::Tilt, *stored, *back).value_or(9999)), kTolerance);
    }
}

// A camera that does not answer the position inquiry (a reported one that gave no reply to
// it): there is nothing to compare.
TEST(CameraMotion, ACameraThatDoesNotAnswerThePositionInquiry)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteText(dir.file("r.json"), R"({"report": "brenlo camera report", "format": 1, "protocol": "visca",
        "inquiries": [{"inquiry": "81 09 06 12 FF", "error": "no reply"}]})"));
    for (const char* kind : {"pty", "tcp", "visca-ip"}) {
        SCOPED_TRACE(kind);
        CameraLine camera(kind, {"--camera-report", dir.file("r.json")});
        ASSERT_TRUE(camera.Ready());
        EXPECT_EQ(camera.Command(Press(Ctl::Right, true)), (std::vector<std::string>{"90 41 FF", "90 51 FF"}));
        EXPECT_FALSE(camera.Where(decode::LineProtocol::Visca));
    }
}

} // namespace
