#include "enable_phases.h"

#include "control_ids.h"

namespace {

constexpr bool on = true;
constexpr bool off = false;

// The hex console's send button is usable exactly while a connection is open, in either
// mode. The baud box then shows the speed the line runs at, which the protocol sets: it
// cannot be changed there. The connect button goes last, so its focus passes to the
// disconnect button.
constexpr EnableChange kConnected[] = {
    {Ctl::BaudBox, off},
    {Ctl::CameraControl, on}, {Ctl::Disconnect, on},
    {Ctl::AirConOn, on}, {Ctl::Learn1, on}, {Ctl::Learn2, on}, {Ctl::AirConOff, on},
    {Ctl::Learn3, on}, {Ctl::Power1, on}, {Ctl::Learn4, on}, {Ctl::Power2, on},
    {Ctl::HexSend, on},
    {Ctl::Connect, off},
};

// The preset set, call and clear buttons are left to the preset number's check.
constexpr EnableChange kCameraControl[] = {
    {Ctl::AirConOn, off}, {Ctl::Learn1, off}, {Ctl::Learn2, off}, {Ctl::AirConOff, off},
    {Ctl::Learn3, off}, {Ctl::Power1, off}, {Ctl::Learn4, off}, {Ctl::Power2, off},
    {Ctl::Left, on}, {Ctl::Right, on}, {Ctl::Up, on}, {Ctl::Down, on},
    {Ctl::FocusMinus, on}, {Ctl::FocusPlus, on},
    {Ctl::UpLeft, on}, {Ctl::UpRight, on}, {Ctl::DownLeft, on}, {Ctl::DownRight, on}, {Ctl::PadCentre, on},
    {Ctl::PresetNumber, on},
    {Ctl::ZoomMinus, on}, {Ctl::ZoomPlus, on}, {Ctl::Cruise, on}, {Ctl::Reset, on},
    {Ctl::Flip, on}, {Ctl::Origin, on},
    {Ctl::AutoFocus, on}, {Ctl::ManualFocus, on},
    {Ctl::ProtocolBox, on},
};

constexpr EnableChange kDisconnected[] = {
    {Ctl::CameraControl, off}, {Ctl::Connect, on}, {Ctl::Disconnect, off},
    {Ctl::AirConOn, off}, {Ctl::Learn1, off}, {Ctl::Learn2, off}, {Ctl::AirConOff, off},
    {Ctl::Learn3, off}, {Ctl::Power1, off}, {Ctl::Learn4, off}, {Ctl::Power2, off},
    {Ctl::Left, off}, {Ctl::Right, off}, {Ctl::Up, off}, {Ctl::Down, off},
    {Ctl::FocusMinus, off}, {Ctl::FocusPlus, off},
    {Ctl::UpLeft, off}, {Ctl::UpRight, off}, {Ctl::DownLeft, off}, {Ctl::DownRight, off}, {Ctl::PadCentre, off},
    {Ctl::PresetSet, off}, {Ctl::PresetNumber, off}, {Ctl::PresetCall, off},
    {Ctl::ZoomMinus, off}, {Ctl::ZoomPlus, off}, {Ctl::Cruise, off}, {Ctl::Reset, off},
    {Ctl::Flip, off}, {Ctl::Origin, off},
    {Ctl::AutoFocus, off}, {Ctl::ManualFocus, off}, {Ctl::PresetClear, off},
    {Ctl::ProtocolBox, off},
    {Ctl::HexSend, off},
    {Ctl::BaudBox, on},
};

}  // namespace

std::span<const EnableChange> EnableChangesOf(ConnectionStep step)
{
    switch (step) {
    case ConnectionStep::Connected: return kConnected;
    case ConnectionStep::CameraControl: return kCameraControl;
    case ConnectionStep::Disconnected: return kDisconnected;
    }
    return {};
}
