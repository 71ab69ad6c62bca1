// Every pad and lens button in every protocol, through the window: the left mouse button goes
// down on it and comes up again, and the frames each step puts on the line are compared with
// the command sheet's, typed out here. A button wired to a neighbour's operation sends the
// neighbour's frames and fails its row.

#include "dialog_fixture.h"

#include <ostream>
#include <span>
#include <string>

namespace {

struct ButtonFrames {
    int id;
    std::string afterPress;    // when the left button goes down on it
    std::string afterRelease;  // when it comes up: the release text, then what the click sends
};

struct ProtocolButtons {
    const char* protocol;
    std::span<const ButtonFrames> buttons;
};

void PrintTo(const ProtocolButtons& param, std::ostream* out)
{
    *out << param.protocol;
}

// Click pairs are VISCA in every protocol: a move, then 100 ms later its stop.
const std::string kLeftPair = "81 01 06 01 18 17 01 03 FF 81 01 06 01 18 17 03 03 FF";
const std::string kRightPair = "81 01 06 01 18 17 02 03 FF 81 01 06 01 18 17 03 03 FF";
const std::string kUpPair = "81 01 06 01 18 17 03 01 FF 81 01 06 01 18 17 03 03 FF";
const std::string kDownPair = "81 01 06 01 18 17 03 02 FF 81 01 06 01 18 17 03 03 FF";
const std::string kFocusMinusPair = "81 01 04 08 02 FF 81 01 04 08 00 FF";
const std::string kFocusPlusPair = "81 01 04 08 03 FF 81 01 04 08 00 FF";

const std::string kViscaPadStop = "81 01 06 01 18 17 03 03 FF";
const std::string kViscaZoomStop = "81 01 04 07 00 FF";

const ButtonFrames kVisca[] = {
    {Ctl::Left, "81 01 06 01 18 17 01 03 FF", kViscaPadStop + " " + kLeftPair},
    {Ctl::Right, "81 01 06 01 18 17 02 03 FF", kViscaPadStop + " " + kRightPair},
    {Ctl::Up, "81 01 06 01 18 17 03 01 FF", kViscaPadStop + " " + kUpPair},
    {Ctl::Down, "81 01 06 01 18 17 03 02 FF", kViscaPadStop + " " + kDownPair},
    {Ctl::UpLeft, "81 01 06 01 18 17 01 01 FF", kViscaPadStop},
    {Ctl::UpRight, "81 01 06 01 18 17 02 01 FF", kViscaPadStop},
    {Ctl::DownLeft, "81 01 06 01 18 17 01 02 FF", kViscaPadStop},
    {Ctl::DownRight, "81 01 06 01 18 17 02 02 FF", kViscaPadStop},
    {Ctl::PadCentre, "", ""},
    {Ctl::ZoomMinus, "81 01 04 07 02 FF", kViscaZoomStop},
    {Ctl::ZoomPlus, "81 01 04 07 03 FF", kViscaZoomStop},
    {Ctl::FocusMinus, "", kFocusMinusPair},
    {Ctl::FocusPlus, "", kFocusPlusPair},
    {Ctl::Cruise, "", "81 01 06 04 FF"},
    {Ctl::Reset, "", "81 01 06 05 FF"},
    {Ctl::Flip, "", "81 01 04 66 05 FF"},
    {Ctl::Origin, "", "81 01 06 04 FF"},
    {Ctl::AutoFocus, "", "81 01 04 38 03 FF"},
    {Ctl::ManualFocus, "", "81 01 04 38 02 FF"},
};

const std::string kPelcoDStop = "FF 01 00 00 00 00 01";
const std::string kPelcoDShared = "FF 01 00 40 00 00 41";

const ButtonFrames kPelcoD[] = {
    {Ctl::Left, "FF 01 00 04 FF 00 04", kPelcoDStop + " " + kLeftPair},
    {Ctl::Right, "FF 01 00 02 FF 00 02", kPelcoDStop + " " + kRightPair},
    {Ctl::Up, "FF 01 00 08 00 FF 08", kPelcoDStop + " " + kUpPair},
    {Ctl::Down, "FF 01 00 10 00 FF 10", kPelcoDStop + " " + kDownPair},
    {Ctl::UpLeft, kPelcoDShared, kPelcoDStop},
    {Ctl::UpRight, kPelcoDShared, kPelcoDStop},
    {Ctl::DownLeft, kPelcoDShared, kPelcoDStop},
    {Ctl::DownRight, kPelcoDShared, kPelcoDStop},
    {Ctl::PadCentre, "", ""},
    {Ctl::ZoomMinus, kPelcoDShared, kPelcoDStop},
    {Ctl::ZoomPlus, "FF 01 00 20 00 00 21", kPelcoDStop},
    {Ctl::FocusMinus, "", kFocusMinusPair},
    {Ctl::FocusPlus, "", kFocusPlusPair},
    {Ctl::Cruise, "", kPelcoDShared},
    {Ctl::Reset, "", kPelcoDShared},
    {Ctl::Flip, "", kPelcoDShared},
    {Ctl::Origin, "", kPelcoDShared},
    {Ctl::AutoFocus, "", kPelcoDShared},
    {Ctl::ManualFocus, "", kPelcoDShared},
};

const std::string kPelcoPStop = "A0 01 00 00 00 00 AF 01";
const std::string kPelcoPShared = "A0 01 00 20 00 00 AF 21";

const ButtonFrames kPelcoP[] = {
    {Ctl::Left, "A0 01 00 04 10 00 AF 15", kPelcoPStop + " " + kLeftPair},
    {Ctl::Right, "A0 01 00 02 10 00 AF 13", kPelcoPStop + " " + kRightPair},
    {Ctl::Up, "A0 01 00 08 00 30 AF 39", kPelcoPStop + " " + kUpPair},
    {Ctl::Down, "A0 01 00 10 00 30 AF 21", kPelcoPStop + " " + kDownPair},
    {Ctl::UpLeft, kPelcoPShared, kPelcoPStop},
    {Ctl::UpRight, kPelcoPShared, kPelcoPStop},
    {Ctl::DownLeft, kPelcoPShared, kPelcoPStop},
    {Ctl::DownRight, kPelcoPShared, kPelcoPStop},
    {Ctl::PadCentre, "", ""},
    {Ctl::ZoomMinus, kPelcoPShared, kPelcoPStop},
    {Ctl::ZoomPlus, "A0 01 00 40 00 00 AF 41", kPelcoPStop},
    {Ctl::FocusMinus, "", kFocusMinusPair},
    {Ctl::FocusPlus, "", kFocusPlusPair},
    {Ctl::Cruise, "", kPelcoPShared},
    {Ctl::Reset, "", kPelcoPShared},
    {Ctl::Flip, "", kPelcoPShared},
    {Ctl::Origin, "", kPelcoPShared},
    {Ctl::AutoFocus, "", kPelcoPShared},
    {Ctl::ManualFocus, "", kPelcoPShared},
};

// No protocol: press, release and single texts are empty; only the click pairs go out.
const ButtonFrames kNoProtocol[] = {
    {Ctl::Left, "", kLeftPair},
    {Ctl::Right, "", kRightPair},
    {Ctl::Up, "", kUpPair},
    {Ctl::Down, "", kDownPair},
    {Ctl::UpLeft, "", ""},
    {Ctl::UpRight, "", ""},
    {Ctl::DownLeft, "", ""},
    {Ctl::DownRight, "", ""},
    {Ctl::PadCentre, "", ""},
    {Ctl::ZoomMinus, "", ""},
    {Ctl::ZoomPlus, "", ""},
    {Ctl::FocusMinus, "", kFocusMinusPair},
    {Ctl::FocusPlus, "", kFocusPlusPair},
    {Ctl::Cruise, "", ""},
    {Ctl::Reset, "", ""},
    {Ctl::Flip, "", ""},
    {Ctl::Origin, "", ""},
    {Ctl::AutoFocus, "", ""},
    {Ctl::ManualFocus, "", ""},
};

const ProtocolButtons kProtocols[] = {
    {"VISCA", kVisca},
    {"PELCO-D", kPelcoD},
    {"PELCO-P", kPelcoP},
    {"NOSELECT", kNoProtocol},
};

class PadAndLensButtons : public DialogTest, public ::testing::WithParamInterface<ProtocolButtons> {};

TEST_P(PadAndLensButtons, PressAndReleaseSendTheirOwnFrames)
{
    const ProtocolButtons& param = GetParam();
    WriteSettings(std::string("ytxy=") + param.protocol);
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    for (const ButtonFrames& button : param.buttons) {
        SCOPED_TRACE("control " + std::to_string(button.id));
        ASSERT_TRUE(Enabled(button.id));
        Press(button.id);
        EXPECT_EQ(Receive(button.afterPress), button.afterPress);
        Release(button.id);
        EXPECT_EQ(Receive(button.afterRelease), button.afterRelease);
    }
    EXPECT_TRUE(m_errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EachProtocol, PadAndLensButtons, ::testing::ValuesIn(kProtocols),
                         [](const auto& info) {
                             std::string name = info.param.protocol;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
