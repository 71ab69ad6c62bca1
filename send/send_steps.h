#pragma once
// The steps of a brenlo-send script: the dialog's operations by name (operations.h), any frame
// as hex text, and pauses. A named step takes its bytes from the same row the dialog's control
// sends, chosen by the protocol the same way; presets and learning buttons are numbered.

#include "command_tables.h"
#include "expectations.h"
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

// What a step learns of where the camera is, and what it judges by it.
enum class Reading {
    None,
    Position,      // position: where the camera is
    PresetSet,     // preset-set N that an expect-preset N looks back on: where the preset is
    ExpectMoved,   // expect-moved DIR: the axis went that way from the last reading
    ExpectStill,   // expect-still: nothing moved from the last reading
    ExpectPreset,  // expect-preset N: the camera is where it was after preset-set N
};

// A camera report's entry that a step stands for.
enum class ReportEntry { None, Inquiry, Command };

struct Step {
    std::string name;                   // as --list writes it: "left", "preset-call 2", "wait 500"
    std::vector<HexCommandText> frames; // one frame; or two, the click pair that SendHexCommandPair
                                        // sends; none for a wait, or for an operation the dialog
                                        // sends nothing for in this protocol
    int waitMs = -1;                    // a wait: how long; -1 for every other step
    unsigned starts = kNoMotion;        // motions its first frame sets going
    unsigned stops = kNoMotion;         // motions its frames end (a click pair both starts and ends one)
    Reading reading = Reading::None;
    // A reading's position inquiries (decode::PositionInquiries), asked one after the other
    // once the step's frames are answered, each waiting for its answer.
    std::vector<HexCommandText> inquiries = {};
    const Way* way = nullptr;           // expect-moved's DIR
    int preset = 0;                     // preset-set N, expect-preset N
    ReportEntry entry = ReportEntry::None;
    std::string key = {};               // the entry's key: "white_balance"
};

// The step arguments, in order, read into steps: NAME, NAME N (preset-set/-call/-clear 1 to 9,
// ir-learn 1 to 4), wait MS (0 to 3600000), hex TEXT, position, expect-moved DIR,
// expect-still and expect-preset N. A hex text that is the frame of a motion's start or end
// in `protocol` starts or ends that motion, as the named step does. Nothing, with `error` set
// to a one-line reason, for an unknown name, a missing or bad number or way, a hex text that
// is not whole byte pairs or has no byte, an operation that needs a protocol when `protocol`
// has none selected, a reading in a protocol without position inquiries (PELCO-P), or one of
// an axis the protocol cannot ask (focus in PELCO-D); and as LinkReadings says.
std::optional<std::vector<Step>> ReadSteps(const std::vector<std::string>& args, const ProtocolSelection& protocol,
                                           std::string& error);
// The same, each step by itself, without LinkReadings: for a script read line by line.
std::optional<std::vector<Step>> ReadStepWords(const std::vector<std::string>& args, const ProtocolSelection& protocol,
                                               std::string& error);

// Ties the readings of a run together: expect-moved and expect-still need a position step or
// an expectation before them, whose reading they compare with; expect-preset N needs a
// preset-set N before it, which then reads where the preset is. The index of the first step
// that has not what it needs, with `error` set; nothing when all have.
std::optional<std::size_t> LinkReadings(std::vector<Step>& steps, std::string& error);

// A step that sends `frames` (one, or a click pair) under `name`: the motions they start and
// end in `protocol` as a hex step's.
Step FramesStep(std::string name, std::vector<HexCommandText> frames, const ProtocolSelection& protocol);

// The steps that end `motions` in `protocol`: the pad's release frame, the zoom buttons'
// release frame, the focus buttons' stop; none for a motion the protocol has no stop for.
std::vector<Step> StopSteps(unsigned motions, const ProtocolSelection& protocol);

// Every named step with its frames in each protocol, for --list.
struct ListedStep {
    std::string name;
    Step visca, pelcoD, pelcoP;
};
std::vector<ListedStep> ListSteps();

// "81 01 06 04 FF"; "81 01 04 08 03 FF / 81 01 04 08 00 FF" for a click pair; a reading's
// inquiries after them, "81 09 06 12 FF, 81 09 04 47 FF, 81 09 04 48 FF" (after "+" when the
// step sends frames of its own as well); "-" when the step sends nothing.
std::string FramesText(const Step& step);
// Every frame the step sends, in order: its frames, then its inquiries.
std::vector<HexCommandText> SentFrames(const Step& step);

} // namespace send
