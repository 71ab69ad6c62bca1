#pragma once
// VISCA memory commands for camera presets 1 to 9.

#include "hex_command.h"

#include <optional>
#include <string>

enum class PresetAction { Set, Call, Clear };

// The number as the C library's atoi reads the whole text: leading blanks skipped, an optional
// sign, decimal digits up to the first other character, 0 when there are none.
int PresetNumber(const std::string& text);

// True when PresetNumber(text) lies in 1..9: the preset buttons are usable.
bool IsValidPresetNumber(const std::string& text);

// The memory command 81 01 04 3F <function> 0n FF for the number in `text`, built from the
// number (so "07" and " 7" give the full frame for preset 7); nothing for a number outside 1..9.
std::optional<HexCommandText> BuildPresetCommand(PresetAction action, const std::string& text);
