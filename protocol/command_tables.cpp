#include "command_tables.h"

#include "control_ids.h"
#include "row_lookup.h"


namespace {

// Stop texts shared by the pad (its eight direction buttons) and by the two zoom buttons.
constexpr ProtocolTexts kPadStop{"81 01 06 01 18 17 03 03 FF", "FF 01 00 00 00 00 01",
                                 "A0 01 00 00 00 00 AF 01"};
constexpr ProtocolTexts kZoomStop{"81 01 04 07 00 FF", "FF 01 00 00 00 00 01",
                                  "A0 01 00 00 00 00 AF 01"};

// The PELCO columns of the diagonals, the minus button and every single command share one frame.
constexpr const char* kPelcoDShared = "FF 01 00 40 00 00 41";
constexpr const char* kPelcoPShared = "A0 01 00 20 00 00 AF 21";

constexpr PressReleaseCommand kPressRelease[] = {
    {Ctl::Left, {"81 01 06 01 18 17 01 03 FF", "FF 01 00 04 FF 00 04", "A0 01 00 04 10 00 AF 15"}, kPadStop},
    {Ctl::Right, {"81 01 06 01 18 17 02 03 FF", "FF 01 00 02 FF 00 02", "A0 01 00 02 10 00 AF 13"}, kPadStop},
    {Ctl::Up, {"81 01 06 01 18 17 03 01 FF", "FF 01 00 08 00 FF 08", "A0 01 00 08 00 30 AF 39"}, kPadStop},
    {Ctl::Down, {"81 01 06 01 18 17 03 02 FF", "FF 01 00 10 00 FF 10", "A0 01 00 10 00 30 AF 21"}, kPadStop},
    {Ctl::UpLeft, {"81 01 06 01 18 17 01 01 FF", kPelcoDShared, kPelcoPShared}, kPadStop},
    {Ctl::UpRight, {"81 01 06 01 18 17 02 01 FF", kPelcoDShared, kPelcoPShared}, kPadStop},
    {Ctl::DownLeft, {"81 01 06 01 18 17 01 02 FF", kPelcoDShared, kPelcoPShared}, kPadStop},
    {Ctl::DownRight, {"81 01 06 01 18 17 02 02 FF", kPelcoDShared, kPelcoPShared}, kPadStop},
    {Ctl::ZoomMinus, {"81 01 04 07 02 FF", kPelcoDShared, kPelcoPShared}, kZoomStop},
    {Ctl::ZoomPlus, {"81 01 04 07 03 FF", "FF 01 00 20 00 00 21", "A0 01 00 40 00 00 AF 41"}, kZoomStop},
};

constexpr SingleCommand kSingle[] = {
    {Ctl::ManualFocus, {"81 01 04 38 02 FF", kPelcoDShared, kPelcoPShared}}, // manual focus
    {Ctl::AutoFocus, {"81 01 04 38 03 FF", kPelcoDShared, kPelcoPShared}}, // auto focus
    {Ctl::Reset, {"81 01 06 05 FF", kPelcoDShared, kPelcoPShared}},    // reset
    {Ctl::Origin, {"81 01 06 04 FF", kPelcoDShared, kPelcoPShared}},    // origin
    {Ctl::Cruise, {"81 01 06 04 FF", kPelcoDShared, kPelcoPShared}},    // cruise: the same text as origin
    {Ctl::Flip, {"81 01 04 66 05 FF", kPelcoDShared, kPelcoPShared}}, // flip
};

constexpr ClickPairCommand kClickPairs[] = {
    {Ctl::Left, "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"},
    {Ctl::Right, "81 01 06 01 18 17 02 03 FF", "81 01 06 01 18 17 03 03 FF"},
    {Ctl::Up, "81 01 06 01 18 17 03 01 FF", "81 01 06 01 18 17 03 03 FF"},
    {Ctl::Down, "81 01 06 01 18 17 03 02 FF", "81 01 06 01 18 17 03 03 FF"},
    {Ctl::FocusMinus, "81 01 04 08 02 FF", "81 01 04 08 00 FF"}, // focus minus
    {Ctl::FocusPlus, "81 01 04 08 03 FF", "81 01 04 08 00 FF"}, // focus plus
};

} // namespace

HexCommandText SelectProtocolText(const ProtocolTexts& texts, const ProtocolSelection& sel)
{
    HexCommandText text;
    if (sel.visca)
        text = texts.visca;
    if (sel.pelcoD)
        text = texts.pelcoD;
    if (sel.pelcoP)
        text = texts.pelcoP;
    return text;
}

std::span<const PressReleaseCommand> PressReleaseCommands() { return kPressRelease; }
std::span<const SingleCommand> SingleCommands() { return kSingle; }
std::span<const ClickPairCommand> ClickPairCommands() { return kClickPairs; }

const PressReleaseCommand* FindPressReleaseCommand(int id) { return FindRowById(PressReleaseCommands(), id); }
const SingleCommand* FindSingleCommand(int id) { return FindRowById(SingleCommands(), id); }
const ClickPairCommand* FindClickPairCommand(int id) { return FindRowById(ClickPairCommands(), id); }
