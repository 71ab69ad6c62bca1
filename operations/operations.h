#pragma once
// The dialog's operations that send a fixed row of a table: which control starts each, on
// what event, and which table and column its frames come from. The dialog wires its controls
// from this table and brenlo-send's named steps are its named rows, so both send a control's
// frames by the same rule. Presets and the hex console build their frames from typed text
// and are not rows here.

#include "command_tables.h"
#include "hex_command.h"

#include <span>
#include <string_view>
#include <vector>

namespace operations {

// What the control reports when the operation starts.
enum class Event {
    Press,   // a shaded button going down
    Release, // coming up again
    Click,
};

// Where the frames come from.
enum class Source {
    PressText,     // the press-release table, the selected protocol's press text
    ReleaseText,   // the same row's release text
    SingleText,    // the single-command table, the selected protocol's text
    ClickPair,     // the click-pair table: a VISCA move and, 100 ms later, its stop, in every protocol
    Infrared,      // the infrared frames: one Modbus frame, whatever the protocol
    CameraAddress, // the address set broadcast, sent with VISCA only
};

struct Operation {
    const char* name; // brenlo-send's step for it; nullptr where it has no step of its own
    int id;           // the control, a Ctl:: id
    Event event;
    Source source;
};

// Every operation. Named rows come in the order brenlo-send --list shows them.
std::span<const Operation> Operations();

// The row of a step name, or of a control's event; null when there is none.
const Operation* FindOperation(std::string_view name);
const Operation* FindOperation(int id, Event event);

// Whether the frames are the selected protocol's text, so that none go out while no
// protocol is selected.
bool FollowsProtocol(Source source);

// The frames `op` sends with protocol `sel`, in order: none (an empty column, or no VISCA for
// the address broadcast), one, or the click pair's two, which go out as SendHexCommandPair
// sends them.
std::vector<HexCommandText> FramesOf(const Operation& op, const ProtocolSelection& sel);

} // namespace operations
