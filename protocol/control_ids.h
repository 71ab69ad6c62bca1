#pragma once
// The dialog's control ids. The numbers are the dialog template's and never change; every
// table, operation and test names a control through these constants.

namespace Ctl {

inline constexpr int Exit = 1;            // 退出, the dialog's default button; also the About box's 确定
inline constexpr int Left = 1000;         // pan/tilt pad
inline constexpr int Right = 1001;
inline constexpr int Up = 1002;
inline constexpr int Down = 1003;
inline constexpr int FocusMinus = 1004;   // lens group
inline constexpr int FocusPlus = 1005;
inline constexpr int Connect = 1006;      // connection group
inline constexpr int Disconnect = 1007;
inline constexpr int SerialControl = 1008; // hosts the serial control; nothing for the operator
inline constexpr int ConnectingLabel = 1009; // hidden label
inline constexpr int Status = 1010;       // status line
inline constexpr int HexText = 1011;      // hex console text
inline constexpr int BaudBox = 1012;
inline constexpr int PortBox = 1013;
inline constexpr int ProtocolBox = 1014;
inline constexpr int UpLeft = 1015;       // pad corners
inline constexpr int UpRight = 1016;
inline constexpr int DownLeft = 1017;
inline constexpr int DownRight = 1018;
inline constexpr int PadCentre = 1019;    // no operation
inline constexpr int PresetNumber = 1020; // preset group
inline constexpr int PresetSet = 1021;
inline constexpr int PresetCall = 1022;
inline constexpr int ZoomMinus = 1023;    // lens group, zoom
inline constexpr int ZoomPlus = 1024;
inline constexpr int Cruise = 1025;
inline constexpr int Reset = 1026;
inline constexpr int Flip = 1027;
inline constexpr int Origin = 1028;
inline constexpr int AirConOn = 1029;     // infrared group
inline constexpr int Learn1 = 1030;       // infrared learning group
inline constexpr int Learn2 = 1031;
inline constexpr int AirConOff = 1032;
inline constexpr int Learn3 = 1033;
inline constexpr int Power1 = 1034;       // 电源, upper
inline constexpr int Learn4 = 1035;
inline constexpr int Power2 = 1036;       // 电源, lower
inline constexpr int HexSend = 1037;
inline constexpr int AutoFocus = 1038;
inline constexpr int ManualFocus = 1039;
inline constexpr int PresetClear = 1040;
inline constexpr int CameraControl = 1041; // 云镜控制

} // namespace Ctl
