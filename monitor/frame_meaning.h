#pragma once
// What a frame asks of the camera or the infrared module, read by the public definitions of
// VISCA, PELCO-D, PELCO-P and Modbus RTU (not by the captions of Brenlo's buttons). Byte
// values such as speeds are written as the two hex digits of the byte; preset, camera and
// infrared command numbers in decimal.

#include "line_frame.h"

#include <string>

namespace monitor {

// A short English phrase, e.g. "pan/tilt drive: left (pan speed 18, tilt speed 17)".
// A frame of a known protocol whose command is not one of those read here gives
// "unknown command"; an unknown record gives "unknown bytes" or "incomplete VISCA frame".
std::string DescribeFrame(const LineFrame& frame);

} // namespace monitor
