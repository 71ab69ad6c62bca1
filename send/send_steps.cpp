#include "send_steps.h"

#include "control_ids.h"
#include "inquiry_tables.h"
#include "operations.h"
#include "positions.h"
#include "preset_command.h"
#include "whole_number.h"

#include <algorithm>
#include <array>

namespace send {

namespace {

struct PresetName {
    const char* name;
    PresetAction action;
};

constexpr PresetName kPresetNames[] = {
    {"preset-set", PresetAction::Set},
    {"preset-call", PresetAction::Call},
    {"preset-clear", PresetAction::Clear},
};

// ir-learn N is the N-th learning button from the top.
constexpr const char* kLearnName = "ir-learn";
constexpr std::array<int, 4> kLearnIds = {Ctl::Learn1, Ctl::Learn2, Ctl::Learn3, Ctl::Learn4};

constexpr int kMaxWaitMs = 3'600'000;

constexpr ProtocolSelection kVisca{true, false, false};
constexpr ProtocolSelection kPelcoD{false, true, false};
constexpr ProtocolSelection kPelcoP{false, false, true};

// The motion a pad, zoom or focus control drives.
unsigned MotionOf(const operations::Operation& op)
{
    switch (op.id) {
    case Ctl::ZoomMinus:
    case Ctl::ZoomPlus: return kZoom;
    case Ctl::FocusMinus:
    case Ctl::FocusPlus: return kFocus;
    default: return kPanTilt;
    }
}

Step NamedStep(const operations::Operation& op, const ProtocolSelection& sel)
{
    Step step{op.name, operations::FramesOf(op, sel)};
    if (step.frames.empty())
        return step;
    switch (op.source) {
    case operations::Source::PressText: step.starts = MotionOf(op); break;
    case operations::Source::ReleaseText: step.stops = MotionOf(op); break;
    case operations::Source::ClickPair: step.starts = step.stops = MotionOf(op); break;
    default: break;
    }
    return step;
}

// A hex step whose frame is a motion's start or end in `sel` starts or ends it as the named
// step does; the second frame of a focus click pair is the focus stop. Only the operations
// that set a motion going or end it are looked at.
void MotionsOfHex(Step& step, const ProtocolSelection& sel)
{
    CommandFrame typed, named;
    for (const HexCommandText& frame : step.frames) {
        HexTextToBytes(frame, typed);
        for (const operations::Operation& op : operations::Operations()) {
            if (!op.name || (op.source != operations::Source::PressText && op.source != operations::Source::ReleaseText
                             && op.source != operations::Source::ClickPair))
                continue;
            const Step n = NamedStep(op, sel);
            for (std::size_t i = 0; i < n.frames.size(); ++i) {
                HexTextToBytes(n.frames[i], named);
                if (named != typed)
                    continue;
                if (n.starts && i == 0)
                    step.starts |= n.starts;
                else
                    step.stops |= n.stops;
            }
        }
    }
}

// The protocol whose position inquiries a reading asks: VISCA or PELCO-D; nothing, with
// `error` saying why, for another.
std::optional<decode::LineProtocol> ReadingProtocol(const std::string& word, const ProtocolSelection& sel, std::string& error)
{
    if (sel.visca)
        return decode::LineProtocol::Visca;
    if (sel.pelcoD)
        return decode::LineProtocol::PelcoD;
    error = word + (sel.pelcoP ? " needs VISCA or PELCO-D: PELCO-P has no position inquiry"
                               : " needs a protocol: give --protocol VISCA or PELCO-D, or set ytxy in the settings file");
    return std::nullopt;
}

std::vector<HexCommandText> PositionInquiryTexts(decode::LineProtocol protocol)
{
    std::vector<HexCommandText> texts;
    for (const InquiryRow* row : decode::PositionInquiries(protocol))
        texts.push_back(row->text);
    return texts;
}

// Whether a reading of `protocol` has `axis`: PELCO-D asks no focus.
bool ReadsAxis(decode::LineProtocol protocol, decode::Axis axis)
{
    return protocol == decode::LineProtocol::Visca || axis != decode::Axis::Focus;
}

Step PresetStep(const PresetName& p, int n)
{
    const std::string digits = std::to_string(n);
    return {std::string(p.name) + " " + digits, {*BuildPresetCommand(p.action, digits)}};
}

Step LearnStep(int n)
{
    const operations::Operation* op = operations::FindOperation(kLearnIds[n - 1], operations::Event::Click);
    return {std::string(kLearnName) + " " + std::to_string(n), operations::FramesOf(*op, {})};
}

// The frame of `text` when every character is read as a byte pair or a blank.
std::optional<HexCommandText> WholeHexText(const std::string& text)
{
    CommandFrame frame;
    HexTextToBytes(text, frame);
    const auto written = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
    if (frame.empty() || written != 2 * frame.size())
        return std::nullopt;
    return BytesToHexText(frame);
}

} // namespace

std::optional<std::vector<Step>> ReadStepWords(const std::vector<std::string>& args, const ProtocolSelection& protocol,
                                               std::string& error)
{
    std::vector<Step> steps;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // The value after `word`, or nothing with `error` set.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = word + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        auto number = [&](const char* what, int low, int high) -> std::optional<int> {
            const std::string* v = value(what);
            if (!v)
                return std::nullopt;
            const auto n = WholeNumber(*v, low, high);
            if (!n) {
                error = word + " needs " + what + ", not '" + *v + "'";
                return std::nullopt;
            }
            return n;
        };

        if (const operations::Operation* op = operations::FindOperation(word)) {
            if (operations::FollowsProtocol(op->source) && !protocol.IsSet()) {
                error = word + " needs a protocol: give --protocol VISCA, PELCO-D or PELCO-P, or set ytxy in the settings file";
                return std::nullopt;
            }
            steps.push_back(NamedStep(*op, protocol));
        } else if (const auto* p = std::find_if(std::begin(kPresetNames), std::end(kPresetNames), [&](const PresetName& n) { return word == n.name; });
                   p != std::end(kPresetNames)) {
            const auto n = number("a preset number 1 to 9", 1, 9);
            if (!n)
                return std::nullopt;
            steps.push_back(PresetStep(*p, *n));
            if (p->action == PresetAction::Set)
                steps.back().preset = *n;
        } else if (word == kLearnName) {
            const auto n = number("a learning button 1 to 4", 1, static_cast<int>(kLearnIds.size()));
            if (!n)
                return std::nullopt;
            steps.push_back(LearnStep(*n));
        } else if (word == "wait") {
            const auto ms = number("a time in milliseconds (0 to 3600000)", 0, kMaxWaitMs);
            if (!ms)
                return std::nullopt;
            steps.push_back({"wait " + std::to_string(*ms), {}, *ms});
        } else if (word == "hex") {
            const std::string* v = value("a command text such as \"81 01 06 04 FF\"");
            if (!v)
                return std::nullopt;
            const auto text = WholeHexText(*v);
            if (!text) {
                error = "hex needs whole byte pairs such as \"81 01 06 04 FF\", not '" + *v + "'";
                return std::nullopt;
            }
            steps.push_back(FramesStep("hex \"" + *text + "\"", {*text}, protocol));
        } else if (word == "position" || word == "expect-still" || word == "expect-moved" || word == "expect-preset") {
            const auto reads = ReadingProtocol(word, protocol, error);
            if (!reads)
                return std::nullopt;
            Step step{word, {}};
            step.inquiries = PositionInquiryTexts(*reads);
            if (word == "position") {
                step.reading = Reading::Position;
            } else if (word == "expect-still") {
                step.reading = Reading::ExpectStill;
            } else if (word == "expect-moved") {
                const std::string* v = value("a way: left, right, up, down, tele, wide, near or far");
                if (!v)
                    return std::nullopt;
                step.way = FindWay(*v);
                if (!step.way) {
                    error = "expect-moved needs a way: left, right, up, down, tele, wide, near or far, not '" + *v + "'";
                    return std::nullopt;
                }
                if (!ReadsAxis(*reads, step.way->axis)) {
                    error = "expect-moved " + *v + " needs the focus position, which PELCO-D cannot ask";
                    return std::nullopt;
                }
                step.reading = Reading::ExpectMoved;
                step.name += " " + *v;
            } else {
                const auto n = number("a preset number 1 to 9", 1, 9);
                if (!n)
                    return std::nullopt;
                step.reading = Reading::ExpectPreset;
                step.preset = *n;
                step.name += " " + std::to_string(*n);
            }
            steps.push_back(std::move(step));
        } else {
            error = "unknown step '" + word + "' (brenlo-send --list shows every step)";
            return std::nullopt;
        }
    }
    return steps;
}

std::optional<std::vector<Step>> ReadSteps(const std::vector<std::string>& args, const ProtocolSelection& protocol,
                                           std::string& error)
{
    auto steps = ReadStepWords(args, protocol, error);
    if (steps && LinkReadings(*steps, error))
        return std::nullopt;
    return steps;
}

std::optional<std::size_t> LinkReadings(std::vector<Step>& steps, std::string& error)
{
    bool read = false;  // a position step or an expectation came before
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        switch (step.reading) {
        case Reading::ExpectMoved:
        case Reading::ExpectStill:
            if (!read) {
                error = step.name + " needs a position step before it: it compares a new reading with the last one";
                return i;
            }
            break;
        case Reading::ExpectPreset: {
            // Every preset-set N before it reads where the preset is; the last one counts.
            const std::string set = "preset-set " + std::to_string(step.preset);
            bool found = false;
            for (std::size_t j = 0; j < i; ++j)
                if (steps[j].name == set) {
                    steps[j].reading = Reading::PresetSet;
                    steps[j].inquiries = step.inquiries;
                    found = true;
                }
            if (!found) {
                error = step.name + " needs a " + set + " before it: it compares with where the preset was set";
                return i;
            }
            break;
        }
        default: break;
        }
        read = read || step.reading == Reading::Position || step.reading == Reading::ExpectMoved
            || step.reading == Reading::ExpectStill || step.reading == Reading::ExpectPreset;
    }
    return std::nullopt;
}

Step FramesStep(std::string name, std::vector<HexCommandText> frames, const ProtocolSelection& protocol)
{
    Step step{std::move(name), std::move(frames)};
    MotionsOfHex(step, protocol);
    return step;
}

std::vector<Step> StopSteps(unsigned motions, const ProtocolSelection& protocol)
{
    std::vector<Step> stops;
    for (const char* name : {"stop", "zoom-stop", "focus-plus"}) {
        const Step named = NamedStep(*operations::FindOperation(name), protocol);
        const unsigned motion = named.stops & motions;
        if (motion && !named.frames.empty())
            stops.push_back({motion == kFocus ? "focus-stop" : name, {named.frames.back()}, -1, kNoMotion, motion});
    }
    return stops;
}

std::vector<ListedStep> ListSteps()
{
    std::vector<ListedStep> list;
    auto add = [&](auto make) { list.push_back({make(kVisca).name, make(kVisca), make(kPelcoD), make(kPelcoP)}); };
    for (const operations::Operation& op : operations::Operations())
        if (op.name)
            add([&](const ProtocolSelection& sel) { return NamedStep(op, sel); });
    for (const PresetName& p : kPresetNames)
        for (int n = 1; n <= 9; ++n)
            add([&](const ProtocolSelection&) { return PresetStep(p, n); });
    for (int n = 1; n <= static_cast<int>(kLearnIds.size()); ++n)
        add([&](const ProtocolSelection&) { return LearnStep(n); });
    // The readings, with the inquiries they ask in each protocol; nothing where the protocol
    // has none.
    std::vector<std::vector<std::string>> readings{{"position"}, {"expect-still"}};
    for (const Way& w : Ways())
        readings.push_back({"expect-moved", w.name});
    for (int n = 1; n <= 9; ++n)
        readings.push_back({"expect-preset", std::to_string(n)});
    for (const auto& words : readings)
        add([&](const ProtocolSelection& sel) {
            std::string error;
            const auto read = ReadStepWords(words, sel, error);
            return read ? read->front() : Step{words.size() == 1 ? words[0] : words[0] + " " + words[1], {}};
        });
    return list;
}

std::string FramesText(const Step& step)
{
    if (step.frames.empty() && step.inquiries.empty())
        return "-";
    std::string text;
    for (const HexCommandText& f : step.frames)
        text += (text.empty() ? "" : " / ") + f;
    for (std::size_t i = 0; i < step.inquiries.size(); ++i)
        text += (i == 0 ? text.empty() ? "" : " + " : ", ") + step.inquiries[i];
    return text;
}

std::vector<HexCommandText> SentFrames(const Step& step)
{
    std::vector<HexCommandText> sent = step.frames;
    sent.insert(sent.end(), step.inquiries.begin(), step.inquiries.end());
    return sent;
}

} // namespace send
