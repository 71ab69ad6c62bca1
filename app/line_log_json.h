#pragma once
// A line-log record's JSON line made of parts: what it holds apart from its times (JsonParts,
// which a recording makes once for each distinct frame and verdict) and its times; and the time
// of day of a record as text. For CLineLog's saves and its recording's writer alike.

#include "line_log.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace line_log {

// The time of day of `wallMs` in two forms, each second's part made once: the JSON's
// "2024-05-01T12:34:56.789+08:00" and the text's "2024-05-01 12:34:56.789". Recording a flood
// formats many records within one second. Each thread that formats has one of its own.
struct WallClockTexts {
    std::int64_t second = LLONG_MIN;
    std::string iso;    // "2024-05-01T12:34:56"
    std::string plain;  // "2024-05-01 12:34:56"
    std::string offset; // "+08:00"

    void For(std::int64_t wallMs);
    // ".789"
    static void AppendMillis(std::string& out, std::int64_t wallMs);
    static std::string Millis(std::int64_t wallMs);
    // "2024-05-01T12:34:56.789+08:00"
    void AppendIso(std::string& out, std::int64_t wallMs);
};

// What a frame record's JSON line holds apart from its times.
struct JsonParts {
    std::string frame;    // ',"protocol":"VISCA",...,"meaning":"..."'
    std::string verdict;  // ',"sent":true,"verdict":"completion","reply":"..."'
    std::string flags;    // ',"late":true,"settles_nothing":true'
    bool judged = false;  // it has a verdict: the round trip and the question's time go with it
};
JsonParts JsonPartsOf(const decode::LineFrame& frame, bool sent, CLineLog::Verdict verdict, std::string_view reply,
                      bool late, bool unsettled);

// The times of a record's JSON line, which change from record to record.
struct JsonTimes {
    std::int64_t timeNs = 0;
    std::int64_t wallMs = 0;
    std::optional<std::int64_t> gapNs;
    std::optional<std::int64_t> roundTripNs;
    std::optional<std::int64_t> questionTimeNs;
};

// A frame record's line, and an event's, appended to `out` (no newline).
void AppendFrameJson(std::string& out, const JsonParts& parts, const JsonTimes& t, WallClockTexts& clock);
void AppendEventJson(std::string& out, CLineLog::Event event, std::string_view text, const JsonTimes& t,
                     WallClockTexts& clock);

} // namespace line_log
