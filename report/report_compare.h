#pragma once
// A unit under test compared with a reference unit, entry by entry of their camera reports:
// what the camera is (vendor, model, ROM), each inquiry (answered or refused, the reply's
// length, its shape, its value) and each command (taken or refused). A value that changes as
// the camera is used (InquiryRow::changes: positions, the pan/tilt status, the preset
// recalled last) is compared by its shape only. Each difference is one line in the
// operator's words, the unit's side first: "answered 90 50 02 FF, the reference refused it
// (syntax error)".

#include "camera_report.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace report {

// How the unit's identity differs from the reference's: "model 0002, the reference's 0001";
// a field the reference does not give is not compared, one the unit did not give is
// "unknown". Empty when the same.
std::vector<std::string> CompareCamera(const Camera& unit, const Camera& reference);

// The reference's entry for `inquiry` (to any camera), or null.
const InquiryResult* FindInquiry(const CameraReport& reference, std::span<const std::uint8_t> inquiry);
// The reference's entry for the command of `key`, or else of the same bytes (to any camera),
// or null.
const CommandResult* FindCommand(const CameraReport& reference, std::string_view key, std::span<const std::uint8_t> command);

// How the unit's answer to one inquiry differs from the reference's answer to it. The
// version inquiry's reply is compared in form only: what it names is CompareCamera's. A
// camera ID masked in either is not compared. `visca`: the reports are VISCA's (replies may
// be given as their data alone); else PELCO-D's, whose queries all ask positions.
std::vector<std::string> CompareInquiry(const InquiryResult& unit, const InquiryResult& reference, bool visca);

// How the unit's result of one command differs from the reference's: completed, acknowledged
// and never completed, refused (which error), no reply.
std::vector<std::string> CompareCommand(const CommandResult& unit, const CommandResult& reference);

// The entries of `reference` that no entry of `unit` stands for (inquiries by their bytes,
// commands by key or bytes), in the reference's order.
struct Unmatched {
    std::vector<const InquiryResult*> inquiries;
    std::vector<const CommandResult*> commands;
};
Unmatched UnmatchedEntries(const CameraReport& unit, const CameraReport& reference);

} // namespace report
