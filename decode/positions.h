#pragma once
// Where a camera's head and lens are, read from its answers to the position inquiries, in the
// camera's own units. What the public descriptions give:
//  - VISCA (pan/tilt position inquiry 8x 09 06 12 FF, answered y0 50 0w 0w 0w 0w 0z 0z 0z 0z
//    FF; zoom 8x 09 04 47 FF and focus 8x 09 04 48 FF, answered y0 50 0p 0q 0r 0s FF): four
//    nibbles each, pan and tilt two's complement. The cameras' tables put -170 degrees of pan
//    at F670 and +170 at 0990, tilt -30 (down) at FE50 and +90 (up) at 0510, and turn a head to
//    the right with positive relative steps: pan grows to the right, tilt upward. Zoom runs
//    from 0 (wide) to 4000 (tele) on most; focus from the far end to the near one.
//  - PELCO-D (queries FF a 00 51/53/55 00 00 ss, answered FF a 00 59/5B/5D hh ll ss): the
//    value in two bytes, high first. The command lists give the layout only; the descriptions
//    of the extended commands give pan and tilt in hundredths of a degree, 0 to 35999, with
//    small negative tilts counted back from 36000. Which way each grows they do not say:
//    Brenlo reads them as VISCA grows, pan to the right and tilt upward (a tilt above 18000 is
//    below zero), zoom toward tele.
// So every axis grows the same way whatever the protocol: pan right, tilt up, zoom tele,
// focus near.

#include "line_frame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct InquiryRow;

namespace decode {

enum class Axis { Pan, Tilt, Zoom, Focus };

struct Position {
    std::optional<int> pan = std::nullopt, tilt = std::nullopt, zoom = std::nullopt, focus = std::nullopt;
    // How many units a full turn of pan is where pan goes round and its numbers start again
    // (PELCO-D: 36000); 0 where they do not.
    int panTurn = 0;

    std::optional<int> Of(Axis axis) const;
    friend bool operator==(const Position&, const Position&) = default;
};

// The inquiries that ask where the camera is: VISCA's pan/tilt, zoom and focus position,
// PELCO-D's pan, tilt and zoom queries; none for another protocol.
std::vector<const InquiryRow*> PositionInquiries(LineProtocol protocol);

// Reads a position answer into `position`: `answer` read against the `question` it answers
// (one of PositionInquiries, to any camera or address). Sets the fields the answer carries and
// leaves the others; false, with `position` unchanged, for a frame that is no position answer
// to this question (another inquiry's answer, an error, another camera's, a damaged frame).
bool ReadPosition(const LineFrame& answer, std::span<const std::uint8_t> question, Position& position);

// How far `axis` went from `before` to `after`, in the axis's growing direction (right, up,
// tele, near); nothing when either position lacks it. A pan that goes round is taken the
// shorter way.
std::optional<int> Moved(Axis axis, const Position& before, const Position& after);

} // namespace decode
