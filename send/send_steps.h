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

struct Step {
    std::string name;                   // as --list writes it: "left", "preset-call 2", "wait 500"
    std::vector<HexCommandText> frames; // one frame; or two, the click pair that SendHexCommandPair
                                        // sends; none for a wait, or for an operation the dialog
                                        // sends nothing for in this protocol
    int waitMs = -1;                    // a wait: how long; -1 for every other step
};

// The step arguments, in order, read into steps: NAME, NAME N (preset-set/-call/-clear 1 to 9,
// ir-learn 1 to 4), wait MS (0 to 3600000) and hex TEXT. Nothing, with `error` set to a
// one-line reason, for an unknown name, a missing or bad number, a hex text that is not
// whole byte pairs or has no byte, or an operation that needs a protocol when `protocol`
// has none selected.
std::optional<std::vector<Step>> ReadSteps(const std::vector<std::string>& args, const ProtocolSelection& protocol,
                                           std::string& error);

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
