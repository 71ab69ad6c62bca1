#include "send_steps.h"

#include "control_ids.h"
#include "infrared_frames.h"
#include "preset_command.h"
#include "whole_number.h"

#include <algorithm>
#include <array>

namespace send {

namespace {

// Where a named operation's frames come from: the row of the dialog's control in one of its
// tables, as the dialog's own operation for that control looks it up.
enum class Source {
    Press,         // a pad or zoom button going down: its press text in the selected protocol
    Release,       // its release text
    Single,        // a lens or function button: its one text in the selected protocol
    ClickPair,     // a focus button: its VISCA move and stop in every protocol
    Infrared,      // an infrared button: its Modbus frame
    CameraAddress, // the address set broadcast, sent with VISCA only
};

struct NamedOperation {
    const char* name;
    Source source;
    int id;
};

constexpr NamedOperation kNamed[] = {
    {"left", Source::Press, Ctl::Left},
    {"right", Source::Press, Ctl::Right},
    {"up", Source::Press, Ctl::Up},
    {"down", Source::Press, Ctl::Down},
    {"up-left", Source::Press, Ctl::UpLeft},
    {"up-right", Source::Press, Ctl::UpRight},
    {"down-left", Source::Press, Ctl::DownLeft},
    {"down-right", Source::Press, Ctl::DownRight},
    {"stop", Source::Release, Ctl::Left},  // every pad button has the same release text
    {"zoom-minus", Source::Press, Ctl::ZoomMinus},
    {"zoom-plus", Source::Press, Ctl::ZoomPlus},
    {"zoom-stop", Source::Release, Ctl::ZoomMinus},
    {"focus-minus", Source::ClickPair, Ctl::FocusMinus},
    {"focus-plus", Source::ClickPair, Ctl::FocusPlus},
    {"manual-focus", Source::Single, Ctl::ManualFocus},
    {"auto-focus", Source::Single, Ctl::AutoFocus},
    {"origin", Source::Single, Ctl::Origin},
    {"reset", Source::Single, Ctl::Reset},
    {"cruise", Source::Single, Ctl::Cruise},
    {"flip", Source::Single, Ctl::Flip},
    {"ir-aircon-on", Source::Infrared, Ctl::AirConOn},
    {"ir-aircon-off", Source::Infrared, Ctl::AirConOff},
    {"ir-power-1", Source::Infrared, Ctl::Power1},
    {"ir-power-2", Source::Infrared, Ctl::Power2},
    {"camera-address", Source::CameraAddress, 0},
};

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

// An operation whose text depends on the protocol sends nothing when none is selected.
bool NeedsProtocol(Source source)
{
    return source == Source::Press || source == Source::Release || source == Source::Single;
}

std::vector<HexCommandText> FramesOf(const NamedOperation& op, const ProtocolSelection& sel)
{
    std::vector<HexCommandText> frames;
    auto selected = [&](const ProtocolTexts& texts) {
        if (HexCommandText text = SelectProtocolText(texts, sel); !text.empty())
            frames.push_back(std::move(text));
    };
    switch (op.source) {
    case Source::Press: selected(FindPressReleaseCommand(op.id)->press); break;
    case Source::Release: selected(FindPressReleaseCommand(op.id)->release); break;
    case Source::Single: selected(FindSingleCommand(op.id)->text); break;
    case Source::ClickPair: {
        const ClickPairCommand* pair = FindClickPairCommand(op.id);
        frames = {pair->first, pair->second};
        break;
    }
    case Source::Infrared: frames.push_back(FindInfraredCommand(op.id)->text); break;
    case Source::CameraAddress:
        if (sel.visca)
            frames.push_back(CameraAddressCommand);
        break;
    }
    return frames;
}

// The motion a pad, zoom or focus control drives.
unsigned MotionOf(const NamedOperation& op)
{
    switch (op.id) {
    case Ctl::ZoomMinus:
    case Ctl::ZoomPlus: return kZoom;
    case Ctl::FocusMinus:
    case Ctl::FocusPlus: return kFocus;
    default: return kPanTilt;
    }
}

Step NamedStep(const NamedOperation& op, const ProtocolSelection& sel)
{
    Step step{op.name, FramesOf(op, sel)};
    if (step.frames.empty())
        return step;
    switch (op.source) {
    case Source::Press: step.starts = MotionOf(op); break;
    case Source::Release: step.stops = MotionOf(op); break;
    case Source::ClickPair: step.starts = step.stops = MotionOf(op); break;
    default: break;
    }
    return step;
}

bool SameBytes(const HexCommandText& a, const HexCommandText& b)
{
    CommandFrame x, y;
    HexTextToBytes(a, x);
    HexTextToBytes(b, y);
    return x == y;
}

// A hex step whose frame is a motion's start or end in `sel`: the motions it starts and stops.
void MotionsOfHex(Step& step, const ProtocolSelection& sel)
{
    for (const NamedOperation& op : kNamed) {
        const Step named = NamedStep(op, sel);
        if (named.frames.empty() || !SameBytes(named.frames[0], step.frames[0]))
            continue;
        if (named.starts) // the first frame of a click pair sets its motion going
            step.starts |= named.starts;
        else
            step.stops |= named.stops;
    }
    if (const ClickPairCommand* pair = FindClickPairCommand(Ctl::FocusMinus); pair && SameBytes(pair->second, step.frames[0]))
        step.stops |= kFocus;
}

Step PresetStep(const PresetName& p, int n)
{
    const std::string digits = std::to_string(n);
    return {std::string(p.name) + " " + digits, {*BuildPresetCommand(p.action, digits)}};
}

Step LearnStep(int n)
{
    return {std::string(kLearnName) + " " + std::to_string(n), {FindInfraredCommand(kLearnIds[n - 1])->text}};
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

std::optional<std::vector<Step>> ReadSteps(const std::vector<std::string>& args, const ProtocolSelection& protocol,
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

        if (const auto* op = std::find_if(std::begin(kNamed), std::end(kNamed), [&](const NamedOperation& o) { return word == o.name; });
            op != std::end(kNamed)) {
            if (NeedsProtocol(op->source) && !protocol.IsSet()) {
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
            Step step{"hex \"" + *text + "\"", {*text}};
            MotionsOfHex(step, protocol);
            steps.push_back(std::move(step));
        } else {
            error = "unknown step '" + word + "' (brenlo-send --list shows every step)";
            return std::nullopt;
        }
    }
    return steps;
}

std::vector<Step> StopSteps(unsigned motions, const ProtocolSelection& protocol)
{
    std::vector<Step> stops;
    auto add = [&](unsigned motion, const char* name, HexCommandText frame) {
        if ((motions & motion) && !frame.empty())
            stops.push_back({name, {std::move(frame)}, -1, kNoMotion, motion});
    };
    add(kPanTilt, "stop", SelectProtocolText(FindPressReleaseCommand(Ctl::Left)->release, protocol));
    add(kZoom, "zoom-stop", SelectProtocolText(FindPressReleaseCommand(Ctl::ZoomMinus)->release, protocol));
    add(kFocus, "focus-stop", FindClickPairCommand(Ctl::FocusMinus)->second);
    return stops;
}

std::vector<ListedStep> ListSteps()
{
    std::vector<ListedStep> list;
    auto add = [&](auto make) { list.push_back({make(kVisca).name, make(kVisca), make(kPelcoD), make(kPelcoP)}); };
    for (const NamedOperation& op : kNamed)
        add([&](const ProtocolSelection& sel) { return NamedStep(op, sel); });
    for (const PresetName& p : kPresetNames)
        for (int n = 1; n <= 9; ++n)
            add([&](const ProtocolSelection&) { return PresetStep(p, n); });
    for (int n = 1; n <= static_cast<int>(kLearnIds.size()); ++n)
        add([&](const ProtocolSelection&) { return LearnStep(n); });
    return list;
}

std::string FramesText(const Step& step)
{
    if (step.frames.empty())
        return "-";
    std::string text;
    for (const HexCommandText& f : step.frames)
        text += (text.empty() ? "" : " / ") + f;
    return text;
}

} // namespace send
