#pragma once
// Every command text Brenlo sends, gathered from the tables themselves.

#include "hex_command.h"

#include <span>

// In table order: the pan/tilt and lens texts in each protocol (press and release, then the
// single commands), the click pairs, the infrared frames, the preset memory commands (set,
// call, clear; presets 1 to 9), the camera address command and the inquiries (VISCA, then
// the PELCO-D queries). Empty cells are left out.
// Built on first use and kept for the life of the program.
std::span<const HexCommandText> AllCommandTexts();
