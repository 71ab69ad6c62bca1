#include "operations.h"

#include "control_ids.h"
#include "infrared_frames.h"

#include <algorithm>

namespace operations {

namespace {

constexpr Operation kOperations[] = {
    // The pad: press and release on the shaded buttons; the four arrows also send a click pair.
    {"left", Ctl::Left, Event::Press, Source::PressText},
    {"right", Ctl::Right, Event::Press, Source::PressText},
    {"up", Ctl::Up, Event::Press, Source::PressText},
    {"down", Ctl::Down, Event::Press, Source::PressText},
    {"up-left", Ctl::UpLeft, Event::Press, Source::PressText},
    {"up-right", Ctl::UpRight, Event::Press, Source::PressText},
    {"down-left", Ctl::DownLeft, Event::Press, Source::PressText},
    {"down-right", Ctl::DownRight, Event::Press, Source::PressText},
    // Every pad button has the same release text; the step sends Left's.
    {"stop", Ctl::Left, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::Right, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::Up, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::Down, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::UpLeft, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::UpRight, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::DownLeft, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::DownRight, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::Left, Event::Click, Source::ClickPair},
    {nullptr, Ctl::Right, Event::Click, Source::ClickPair},
    {nullptr, Ctl::Up, Event::Click, Source::ClickPair},
    {nullptr, Ctl::Down, Event::Click, Source::ClickPair},
    // Zoom: the minus and plus buttons share their release text too.
    {"zoom-minus", Ctl::ZoomMinus, Event::Press, Source::PressText},
    {"zoom-plus", Ctl::ZoomPlus, Event::Press, Source::PressText},
    {"zoom-stop", Ctl::ZoomMinus, Event::Release, Source::ReleaseText},
    {nullptr, Ctl::ZoomPlus, Event::Release, Source::ReleaseText},
    // Lens and functions.
    {"focus-minus", Ctl::FocusMinus, Event::Click, Source::ClickPair},
    {"focus-plus", Ctl::FocusPlus, Event::Click, Source::ClickPair},
    {"manual-focus", Ctl::ManualFocus, Event::Click, Source::SingleText},
    {"auto-focus", Ctl::AutoFocus, Event::Click, Source::SingleText},
    {"origin", Ctl::Origin, Event::Click, Source::SingleText},
    {"reset", Ctl::Reset, Event::Click, Source::SingleText},
    {"cruise", Ctl::Cruise, Event::Click, Source::SingleText},
    {"flip", Ctl::Flip, Event::Click, Source::SingleText},
    // The infrared module; brenlo-send numbers the learning buttons (ir-learn N).
    {"ir-aircon-on", Ctl::AirConOn, Event::Click, Source::Infrared},
    {"ir-aircon-off", Ctl::AirConOff, Event::Click, Source::Infrared},
    {"ir-power-1", Ctl::Power1, Event::Click, Source::Infrared},
    {"ir-power-2", Ctl::Power2, Event::Click, Source::Infrared},
    {nullptr, Ctl::Learn1, Event::Click, Source::Infrared},
    {nullptr, Ctl::Learn2, Event::Click, Source::Infrared},
    {nullptr, Ctl::Learn3, Event::Click, Source::Infrared},
    {nullptr, Ctl::Learn4, Event::Click, Source::Infrared},
    // Entering camera mode; the dialog also sends it when the protocol changes.
    {"camera-address", Ctl::CameraControl, Event::Click, Source::CameraAddress},
};

} // namespace

std::span<const Operation> Operations() { return kOperations; }

const Operation* FindOperation(std::string_view name)
{
    const auto* op = std::find_if(std::begin(kOperations), std::end(kOperations),
                                  [&](const Operation& o) { return o.name && name == o.name; });
    return op == std::end(kOperations) ? nullptr : op;
}

const Operation* FindOperation(int id, Event event)
{
    const auto* op = std::find_if(std::begin(kOperations), std::end(kOperations),
                                  [&](const Operation& o) { return o.id == id && o.event == event; });
    return op == std::end(kOperations) ? nullptr : op;
}

bool FollowsProtocol(Source source)
{
    return source == Source::PressText || source == Source::ReleaseText || source == Source::SingleText;
}

std::vector<HexCommandText> FramesOf(const Operation& op, const ProtocolSelection& sel)
{
    std::vector<HexCommandText> frames;
    auto selected = [&](const ProtocolTexts& texts) {
        if (HexCommandText text = SelectProtocolText(texts, sel); !text.empty())
            frames.push_back(std::move(text));
    };
    switch (op.source) {
    case Source::PressText: selected(FindPressReleaseCommand(op.id)->press); break;
    case Source::ReleaseText: selected(FindPressReleaseCommand(op.id)->release); break;
    case Source::SingleText: selected(FindSingleCommand(op.id)->text); break;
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

} // namespace operations
