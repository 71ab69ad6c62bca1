#pragma once
// The two printed forms of a record: an aligned text line for people and a JSON object per
// line for scripts. Neither ends in a newline.

#include "line_frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace decode {

// "81 01 06 01 18 17 01 03 FF": the bytes as a Brenlo command text.
std::string BytesText(const LineFrame& frame);
// What follows the bytes in the text line: the frame's meaning, then its check results.
std::string MeaningText(const LineFrame& frame);

// "  12.3456 s  +100.2 ms  VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (...)"
// then the check results in brackets, e.g. "  [sum MISMATCH: expected 05]". `frame.timeNs`
// counts from the start of the reading (the monitor's or the log's); `gapNs` is the time since
// the previous record, absent for the first, which shows "-".
std::string FormatTextLine(const LineFrame& frame, std::optional<std::int64_t> gapNs);
// The same line appended to `line`, which saves the program a string per record.
void AppendTextLine(std::string& line, const LineFrame& frame, std::optional<std::int64_t> gapNs);

// {"time_s":12.345600,"gap_ms":100.200,"protocol":"VISCA","bytes":"81 ... FF",
//  "checks":[{"check":"sum","ok":true,"expected":"04","found":"04"}],"meaning":"..."}
// gap_ms is null for the first record; an incomplete frame adds "incomplete":"<protocol>".
std::string FormatJsonLine(const LineFrame& frame, std::optional<std::int64_t> gapNs);
// The line in two parts, for a program that prints many records of the same frame: its times,
// '{"time_s":12.345600,"gap_ms":100.200', then what the frame holds apart from them,
// ',"protocol":"VISCA",...,"meaning":"..."', each appended to `out`; '}' ends the line.
void AppendJsonTimes(std::string& out, std::int64_t timeNs, std::optional<std::int64_t> gapNs);
void AppendJsonFrameFields(std::string& out, const LineFrame& frame);

// `s` as a quoted JSON string, appended to `out`.
void AppendJsonString(std::string& out, std::string_view s);

// `s` as a quoted JSON string.
std::string JsonString(const std::string& s);

} // namespace decode
