#include "enable_phases.h"

namespace {

constexpr bool on = true;
constexpr bool off = false;

// The hex console's send button 1037 is usable exactly while a connection is open, in
// either mode. The connect button goes last, so its focus passes to the disconnect button.
constexpr EnableChange kConnected[] = {
    {1041, on}, {1007, on},
    {1029, on}, {1030, on}, {1031, on}, {1032, on}, {1033, on}, {1034, on}, {1035, on}, {1036, on},
    {1037, on},
    {1006, off},
};

// The preset buttons 1021, 1022 and 1040 are left to the preset number's check.
constexpr EnableChange kCameraControl[] = {
    {1029, off}, {1030, off}, {1031, off}, {1032, off}, {1033, off}, {1034, off}, {1035, off}, {1036, off},
    {1000, on}, {1001, on}, {1002, on}, {1003, on}, {1004, on}, {1005, on},
    {1015, on}, {1016, on}, {1017, on}, {1018, on}, {1019, on},
    {1020, on},
    {1023, on}, {1024, on}, {1025, on}, {1026, on}, {1027, on}, {1028, on},
    {1038, on}, {1039, on},
    {1014, on},
};

constexpr EnableChange kDisconnected[] = {
    {1041, off}, {1006, on}, {1007, off},
    {1029, off}, {1030, off}, {1031, off}, {1032, off}, {1033, off}, {1034, off}, {1035, off}, {1036, off},
    {1000, off}, {1001, off}, {1002, off}, {1003, off}, {1004, off}, {1005, off},
    {1015, off}, {1016, off}, {1017, off}, {1018, off}, {1019, off},
    {1021, off}, {1020, off}, {1022, off},
    {1023, off}, {1024, off}, {1025, off}, {1026, off}, {1027, off}, {1028, off},
    {1038, off}, {1039, off}, {1040, off},
    {1014, off},
    {1037, off},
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
