#pragma once
// What a frame asks of the camera or the infrared module, or what they answer, read by the
// public definitions of VISCA, PELCO-D, PELCO-P and Modbus RTU (not by the captions of
// Brenlo's buttons). Byte values such as speeds are written as the two hex digits of the
// byte; positions assembled from digit bytes as 0x and their digits; preset, camera and
// infrared command numbers, and quantities, in decimal.

#include "line_frame.h"

#include <string>

namespace decode {

// A short English phrase, e.g. "pan/tilt drive: left (pan speed 18, tilt speed 17)", led by
// the device when it is not the first ("camera 2: ", "slave 3: ", "all slaves: "). A frame
// of a known protocol whose command is not one of those read here gives "unknown command";
// an unknown record gives "unknown bytes" or "incomplete VISCA frame".
std::string DescribeFrame(const LineFrame& frame);

// The same phrase without the device in front.
std::string DescribeFrameBody(const LineFrame& frame);

} // namespace decode
