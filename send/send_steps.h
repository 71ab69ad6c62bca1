#pragma once
// The steps of a brenlo-send script: the dialog's operations by name (operations.h), any frame
// as hex text, and pauses. A named step takes its bytes from the same row the dialog's control
// sends, chosen by the protocol the same way; presets and learning buttons are numbered.

#include "command_tables.h"
#include "hex_command.h"

#include <optional>
#include <string>
#include <vector>

namespace send {

// The motions a step sets going or ends, as bits: a script that ends early sends the stop of
// every motion it set going and did not end.
enum Motion : unsigned {
    kNoMotion = 0,
    kPanTilt = 1,
    kZoom = 2,
    kFocus = 4,
};

struct Step {
    std::string name;                   // as --list writes it: "left", "preset-call 2", "wait 500"
    std::vector<HexCommandText> frames; // one frame; or two, the click pair that SendHexCommandPair
                                        // sends; none for a wait, or for an operation the dialog
                                        // sends nothing for in this protocol
    int waitMs = -1;                    // a wait: how long; -1 for every other step
    unsigned starts = kNoMotion;        // motions its first frame sets going
    unsigned stops = kNoMotion;         // motions its frames end (a click pair both starts and ends one)
};

// The step arguments, in order, read into steps: NAME, NAME N (preset-set/-call/-clear 1 to 9,
// ir-learn 1 to 4), wait MS (0 to 3600000) and hex TEXT. A hex text that is the frame of a
// motion's start or end in `protocol` starts or ends that motion, as the named step does. Nothing, with `error` set to a
// one-line reason, for an unknown name, a missing or bad number, a hex text that is not
// whole byte pairs or has no byte, or an operation that needs a protocol when `protocol`
// has none selected.
std::optional<std::vector<Step>> ReadSteps(const std::vector<std::string>& args, const ProtocolSelection& protocol,
                                           std::string& error);

// The steps that end `motions` in `protocol`: the pad's release frame, the zoom buttons'
// release frame, the focus buttons' stop; none for a motion the protocol has no stop for.
std::vector<Step> StopSteps(unsigned motions, const ProtocolSelection& protocol);

// Every named step with its frames in each protocol, for --list.
struct ListedStep {
    std::string name;
    Step visca, pelcoD, pelcoP;
};
std::vector<ListedStep> ListSteps();

// "81 01 06 04 FF"; "81 01 04 08 03 FF / 81 01 04 08 00 FF" for a click pair; "-" when the
// step sends nothing.
std::string FramesText(const Step& step);

} // namespace send
