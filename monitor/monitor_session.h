#pragma once
// The running monitor, apart from where its bytes come from: the decoder, the clock, and the
// printing of one line per record on standard output.

#include "frame_decoder.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace monitor {

class MonitorSession {
public:
    // `idleNs`: how long the line must stay quiet before kept bytes are printed as unknown.
    MonitorSession(bool json, std::int64_t idleNs, std::FILE* out);

    // Nanoseconds since the session started; every timestamp printed counts from there.
    std::int64_t Now() const noexcept;

    void OnBytes(std::span<const std::uint8_t> bytes);
    // Emits kept bytes once the line has been quiet for the idle gap; call when a wait ends.
    void OnQuiet();
    // The line has ended: emit everything kept.
    void Finish();

    // Milliseconds a reader may wait for bytes before OnQuiet has work to do; -1: no limit.
    int IdleWaitMs() const noexcept;

    // False once standard output can no longer be written (the reader went away).
    bool OutputOk() const noexcept { return outputOk_; }

    // Prints one line that is not a record (the virtual line's path), in the chosen form.
    void PrintNotice(const char* jsonKey, const char* label, const char* value);

    // While set, every record printed carries what the line told about its bytes (a
    // VISCA-over-IP header): `text` ends a text line, `jsonMember` ("\"key\":value") is one
    // more member of a JSON line. Empty texts clear it.
    void SetRecordNote(std::string text, std::string jsonMember);

private:
    void Print(const LineFrame& frame);
    void AddNote(std::string& line) const;

    bool json_;
    std::int64_t idleNs_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    FrameDecoder decoder_;
    std::int64_t lastByteNs_ = 0;
    std::optional<std::int64_t> previousRecordNs_;
    bool outputOk_ = true;
    std::string noteText_;
    std::string noteJson_;
};

} // namespace monitor
