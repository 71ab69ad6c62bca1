#pragma once
// The pan/tilt and lens command tables: one row per control id, one column per protocol,
// each text exactly as the cameras driven by this tool expect it. Nothing is computed at run
// time: address, speeds and check bytes are part of the stored texts.

#include "hex_command.h"

#include <span>

// Which camera protocol's texts are sent. At most one flag is set; none while the protocol
// box holds "NOSELECT" or an unknown name.
struct ProtocolSelection {
    bool visca = false;
    bool pelcoD = false;
    bool pelcoP = false;

    bool IsSet() const noexcept { return visca || pelcoD || pelcoP; }

    friend bool operator==(const ProtocolSelection&, const ProtocolSelection&) = default;
};

// One command in the three protocols.
struct ProtocolTexts {
    const char* visca;
    const char* pelcoD;
    const char* pelcoP;
};

// Start empty, then take the VISCA text if `visca`, the PELCO-D text if `pelcoD`, the
// PELCO-P text if `pelcoP`, a later match replacing an earlier one.
HexCommandText SelectProtocolText(const ProtocolTexts& texts, const ProtocolSelection& sel);

// Shaded pad and zoom buttons: the text sent when the button goes down and when it comes up.
struct PressReleaseCommand {
    int id;
    ProtocolTexts press;
    ProtocolTexts release;
};

// Plain lens and function buttons: one text per click, no stop text.
struct SingleCommand {
    int id;
    ProtocolTexts text;
};

// Arrow and focus buttons: a VISCA move text, then 100 ms later its stop text, in every protocol.
struct ClickPairCommand {
    int id;
    const char* first;
    const char* second;
};

std::span<const PressReleaseCommand> PressReleaseCommands();
std::span<const SingleCommand> SingleCommands();
std::span<const ClickPairCommand> ClickPairCommands();

// The row for a control id, or null when the id has no row in that table.
const PressReleaseCommand* FindPressReleaseCommand(int id);
const SingleCommand* FindSingleCommand(int id);
const ClickPairCommand* FindClickPairCommand(int id);

// VISCA address set broadcast, first address 1; sent on entering camera mode with VISCA.
inline constexpr const char* CameraAddressCommand = "88 30 01 FF";
