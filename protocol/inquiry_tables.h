#pragma once
// What Brenlo asks a camera, and the commands that leave a camera as it was: one row per
// entry, each text exactly as sent to camera 1 (address 1). A camera report asks every inquiry
// and tries every command; the decoder names inquiries by these rows, the camera model answers
// them, and a position reading asks the position rows.

#include "hex_command.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct InquiryRow {
    const char* key;   // "zoom_position": the inquiry's name in camera reports, never changed
    const char* text;  // "81 09 04 47 FF"
    const char* name;  // "zoom position": the decoder's "zoom position inquiry"
    // Its answer changes as the camera is used (where the head and lens are, whether the head
    // moves, the preset recalled last), not as it is set up: two units of one model answer it
    // alike in form only.
    bool changes = false;
};

// The public VISCA inquiries, the version inquiry first (vendor, model, ROM version: what the
// camera is), then the camera's settings, then the pan/tilt head's.
std::span<const InquiryRow> ViscaInquiries();

// PELCO-D's extended queries to address 1: pan, tilt and zoom position.
std::span<const InquiryRow> PelcoDQueries();

// The row of `key` in `rows`, or null.
const InquiryRow* FindInquiryRow(std::span<const InquiryRow> rows, std::string_view key);

// The row of ViscaInquiries that `inquiry` is, to any camera (8x), or null.
const InquiryRow* FindViscaInquiry(std::span<const std::uint8_t> inquiry);

// A VISCA command that leaves the camera as it was, in one of two ways:
//  - it sets again the value its inquiry (the row of ViscaInquiries with the same key) has
//    just read: `prefix`, then the inquiry answer's data bytes (what stands between y0 50 and
//    FF, `dataBytes` of them), then FF. VISCA's set commands take their values in the layout
//    their inquiries answer them in, so the answer's data is the command's parameter;
//  - it is a move undone at once: the move and the stop of `control` in the dialog's tables
//    (ClickPairCommands, or else the VISCA press and release texts of PressReleaseCommands).
// `moves`: the head or the lens moves, or may (a position set again is still a move command).
struct SettingCommand {
    const char* key;
    const char* prefix = nullptr;
    std::size_t dataBytes = 0;
    int control = 0;
    bool moves = false;
};

// Every setting the VISCA inquiries read that a camera can be set to again (not its ID, its
// video system or its memory), then the moves undone at once.
std::span<const SettingCommand> SettingCommands();

// The set-again row whose command `command` is (any camera address: 8x), or null: its prefix,
// then its data bytes, then FF.
const SettingCommand* FindSettingCommand(std::span<const std::uint8_t> command);

// The command of a set-again row that sets the value `data` (an inquiry answer's data bytes,
// dataBytes of them) to camera 1: "81 01 04 35 03 FF".
HexCommandText SettingCommandText(const SettingCommand& row, std::span<const std::uint8_t> data);

// The move and the stop of an undone-at-once row, from the dialog's tables; false for a
// set-again row.
bool MoveAndStop(const SettingCommand& row, HexCommandText& move, HexCommandText& stop);
