#include "brenlo_templates.h"

#include "brenlo_version.h"
#include "control_ids.h"

namespace {

constexpr const char* kBaudList[] = {"115200", "9600", "4800", "2400"};
constexpr const char* kPortList[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                     "COM7", "COM8", "COM9", "COM10", "COM11", "COM12"};
constexpr const char* kProtocolList[] = {"NOSELECT", "VISCA", "PELCO-D", "PELCO-P"};

using K = ControlKind;
constexpr bool on = true;
constexpr bool off = false;

// Rows in tab order; the exit button comes first and so takes the focus at start.
constexpr ControlTemplate kMainControls[] = {
    {Ctl::Exit, K::DefaultButton, "退出", 295, 200, 50, 14, on},                // closes the program
    {Ctl::Left, K::ShadeButton, "", 120, 45, 26, 23, off},                    // pad, left of centre
    {Ctl::Right, K::ShadeButton, "", 188, 45, 26, 23, off},                   // pad, right of centre
    {Ctl::Up, K::ShadeButton, "", 155, 18, 26, 23, off},                      // pad, above centre
    {Ctl::Down, K::ShadeButton, "", 156, 73, 26, 23, off},                    // pad, below centre
    {Ctl::FocusMinus, K::PushButton, "聚焦-", 225, 42, 21, 14, off},            // lens
    {Ctl::FocusPlus, K::PushButton, "聚焦+", 248, 42, 24, 14, off},             // lens
    {Ctl::Connect, K::PushButton, "连接", 13, 91, 26, 14, on},                  // connection
    {Ctl::Disconnect, K::PushButton, "断开", 40, 91, 29, 14, off},              // connection
    {Ctl::SerialControl, K::SerialControl, "", 320, 96, 25, 25, on},          // serial link, nothing to see
    {Ctl::ConnectingLabel, K::HiddenLabel, "连接中", 64, 206, 166, 8, on},       // blanked at start
    {Ctl::Status, K::Edit, "", 63, 200, 215, 14, on},                         // status line
    {Ctl::HexText, K::Edit, "", 7, 173, 309, 14, on},                         // hex console text
    {Ctl::BaudBox, K::ComboBox, "", 58, 23, 48, 104, on, kBaudList},          // baud rate
    {Ctl::PortBox, K::ComboBox, "", 58, 42, 48, 82, on, kPortList},           // serial port
    {Ctl::ProtocolBox, K::ComboBox, "", 58, 60, 48, 98, off, kProtocolList},  // camera protocol
    {Ctl::UpLeft, K::ShadeButton, "", 120, 18, 26, 23, off},                  // pad, upper-left corner
    {Ctl::UpRight, K::ShadeButton, "", 188, 17, 26, 23, off},                 // pad, upper-right corner
    {Ctl::DownLeft, K::ShadeButton, "", 120, 74, 26, 23, off},                // pad, lower-left corner
    {Ctl::DownRight, K::ShadeButton, "", 189, 73, 26, 23, off},               // pad, lower-right corner
    {Ctl::PadCentre, K::ShadeButton, "", 156, 45, 26, 23, off},               // pad centre, no operation
    {Ctl::PresetNumber, K::Edit, "", 14, 130, 40, 14, off},                   // preset number
    {Ctl::PresetSet, K::PushButton, "设置", 58, 129, 30, 14, off},              // preset
    {Ctl::PresetCall, K::PushButton, "调用", 91, 129, 30, 14, off},             // preset
    {Ctl::ZoomMinus, K::ShadeButton, "", 225, 19, 21, 22, off},               // zoom minus
    {Ctl::ZoomPlus, K::ShadeButton, "", 248, 19, 24, 22, off},                // zoom plus
    {Ctl::Cruise, K::PushButton, "巡航", 226, 57, 21, 14, off},                 // lens
    {Ctl::Reset, K::PushButton, "复位", 248, 57, 24, 14, off},                  // lens
    {Ctl::Flip, K::PushButton, "翻转", 226, 72, 21, 14, off},                   // lens
    {Ctl::Origin, K::PushButton, "原点", 248, 73, 24, 14, off},                 // lens
    {Ctl::AirConOn, K::PushButton, "空调开", 297, 20, 34, 14, off},              // infrared
    {Ctl::Learn1, K::PushButton, "学习1", 191, 129, 30, 14, off},               // infrared learning
    {Ctl::Learn2, K::PushButton, "学习2", 228, 129, 30, 14, off},               // infrared learning
    {Ctl::AirConOff, K::PushButton, "空调关", 297, 40, 34, 14, off},             // infrared
    {Ctl::Learn3, K::PushButton, "学习3", 270, 129, 30, 14, off},               // infrared learning
    {Ctl::Power1, K::PushButton, "电源", 301, 60, 26, 14, off},                 // infrared, upper
    {Ctl::Learn4, K::PushButton, "学习4", 305, 129, 30, 14, off},               // infrared learning
    {Ctl::Power2, K::PushButton, "电源", 301, 80, 26, 14, off},                 // infrared, lower
    {Ctl::HexSend, K::PushButton, "发送", 319, 173, 26, 14, off},               // hex console send
    {Ctl::AutoFocus, K::PushButton, "自聚", 226, 88, 21, 14, off},              // lens
    {Ctl::ManualFocus, K::PushButton, "手聚", 248, 88, 24, 14, off},            // lens
    {Ctl::PresetClear, K::PushButton, "清除", 126, 129, 30, 14, off},           // preset
    {Ctl::CameraControl, K::PushButton, "云镜控制", 72, 91, 37, 14, off},         // camera mode
    {0, K::GroupBox, "串口连接", 7, 5, 106, 104, on},
    {0, K::GroupBox, "云台控制", 114, 5, 104, 103, on},
    {0, K::GroupBox, "镜头控制", 220, 5, 62, 103, on},
    {0, K::GroupBox, "预置位控制", 7, 115, 160, 40, on},
    {0, K::GroupBox, "红外控制", 284, 5, 61, 103, on},
    {0, K::GroupBox, "红外学习", 185, 115, 160, 40, on},
    {0, K::GroupBox, "HEX命令发送", 7, 157, 338, 37, on},
    {0, K::Label, "速率：   ", 9, 25, 49, 8, on},
    {0, K::Label, "端口：   ", 9, 44, 49, 8, on},
    {0, K::Label, "协议：   ", 9, 62, 37, 8, on},
    {0, K::Label, "连接状态：  ", 7, 202, 53, 8, on},
};

constexpr ControlTemplate kAboutControls[] = {
    {0, K::Icon, "", 11, 17, 21, 20, on},
    {0, K::Label, "Brenlo " BRENLO_VERSION " 版", 40, 10, 119, 8, on},
    {0, K::Label, "云台与红外模块串口控制调试工具", 40, 25, 119, 8, on},
    {Ctl::Exit, K::DefaultButton, "确定", 178, 7, 50, 14, on},
};

constexpr DialogTemplate kMain{"Quenvar串口控制调试工具", 352, 221, kMainControls};
constexpr DialogTemplate kAbout{"关于 Brenlo", 235, 55, kAboutControls};

constexpr ShadeButtonIcon kShadeIcons[] = {
    {Ctl::Left, 130},     {Ctl::Right, 131},     {Ctl::UpLeft, 134},    {Ctl::UpRight, 136},
    {Ctl::DownLeft, 135}, {Ctl::DownRight, 137}, {Ctl::Up, 132},        {Ctl::Down, 133},
    {Ctl::PadCentre, 138}, {Ctl::ZoomMinus, 139}, {Ctl::ZoomPlus, 140},
};

}  // namespace

const DialogTemplate& MainDialogTemplate() { return kMain; }
const DialogTemplate& AboutDialogTemplate() { return kAbout; }
std::span<const ShadeButtonIcon> ShadeButtonIcons() { return kShadeIcons; }
