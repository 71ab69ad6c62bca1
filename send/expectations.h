#pragma once
// Judging where the camera went: an expectation step compares a fresh reading of the camera's
// position with an earlier one, axis by axis, in the camera's own units (positions.h), beyond
// a tolerance in those units.

#include "positions.h"

#include <span>
#include <string>
#include <string_view>

namespace send {

// The default tolerance: about two degrees of pan on a VISCA head (14.4 units a degree), a
// third of a degree on a PELCO-D one (hundredths), far less than half a second of any drive
// moves the camera model, and far more than a head at rest drifts.
inline constexpr int kDefaultTolerance = 32;

// A way an axis goes: expect-moved's DIR.
struct Way {
    const char* name;    // "left"
    decode::Axis axis;
    int direction;       // +1 the way the axis grows (right, up, tele, near), -1 the other
    const char* phrase;  // "to the left", "up", "toward tele"
};
std::span<const Way> Ways();
const Way* FindWay(std::string_view name);

// "pan", "tilt", "zoom", "focus".
const char* AxisName(decode::Axis axis);

// "pan -1152, tilt 0, zoom 0, focus 4096": the axes a reading has.
std::string PositionText(const decode::Position& position);

struct Verdict {
    bool met = false;
    std::string words;  // "pan moved 1152 to the left, more than 32"
};

// Met when `way`'s axis went that way from `before` to `after` by more than `tolerance`.
Verdict JudgeMoved(const Way& way, const decode::Position& before, const decode::Position& after, int tolerance);
// Met when no axis of `after` went further than `tolerance` from `before`.
Verdict JudgeStill(const decode::Position& before, const decode::Position& after, int tolerance);
// Met when every axis of `after` is within `tolerance` of `stored`, read after preset-set N.
Verdict JudgePreset(int preset, const decode::Position& stored, const decode::Position& after, int tolerance);

} // namespace send
