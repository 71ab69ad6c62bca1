#pragma once
// The running monitor, apart from where its bytes come from: the decoder, the clock, and the
// printing of one line per record on standard output.

#include "frame_decoder.h"

#include <vector>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace monitor {

class AnswerMode;

class MonitorSession {
public:
    // `idleNs`: how long the line must stay quiet before kept bytes are printed as unknown.
    // Output goes to the file descriptor of `out`, bypassing its stdio buffer.
    MonitorSession(bool json, std::int64_t idleNs, std::FILE* out);

    // Nanoseconds since the session started; every timestamp printed counts from there.
    std::int64_t Now() const noexcept;

    // Each of these prints the lines it decides in one write before it returns.
    void OnBytes(std::span<const std::uint8_t> bytes);
    // Emits kept bytes once the line has been quiet for the idle gap; call when a wait ends.
    void OnQuiet();
    // The line has ended: emit everything kept.
    void Finish();

    // Milliseconds a reader may wait for bytes before OnQuiet or TakeDueAnswers has work to
    // do; -1: no limit.
    int IdleWaitMs() const noexcept;

    // --answer: every record read from the line goes to `answers` (which must outlive the
    // session), and TakeDueAnswers gives what is due to be written back.
    void AttachAnswers(AnswerMode& answers) noexcept { answers_ = &answers; }
    // The answers due now, oldest first, each printed as an answer; the reader writes them to
    // the line in this order. Empty without AttachAnswers.
    std::vector<std::vector<std::uint8_t>> TakeDueAnswers();

    // False once standard output can no longer be written; nothing is printed after that.
    bool OutputOk() const noexcept { return outputError_ == 0; }
    // Why the output stopped: 0 while it works, EPIPE when the reader went away (an ordinary
    // end), any other errno value when a write failed (a full disk, an I/O error).
    int OutputError() const noexcept { return outputError_; }
    // True when the output failed for a reason other than the reader going away.
    bool OutputFailed() const noexcept;

    // Prints one line that is not a record (the virtual line's path), in the chosen form.
    void PrintNotice(const char* jsonKey, const char* label, const char* value);

    // While set, every record printed carries what the line told about its bytes (a
    // VISCA-over-IP header): `text` ends a text line, `jsonMember` ("\"key\":value") is one
    // more member of a JSON line. Empty texts clear it.
    void SetRecordNote(std::string text, std::string jsonMember);

private:
    void Print(const LineFrame& frame, bool answer);
    void AddNote(std::string& line) const;
    void WritePending();

    bool json_;
    std::int64_t idleNs_;
    int outFd_;
    std::chrono::steady_clock::time_point start_;
    FrameDecoder decoder_;
    FrameDecoder answerDecoder_;  // what the monitor writes back, for printing
    AnswerMode* answers_ = nullptr;
    bool hearingQuestion_ = false; // the answers' decoder is given a question: print nothing
    bool hearingAnswer_ = false;   // the line's decoder is given an answer: print nothing
    std::int64_t lastByteNs_ = 0;
    std::optional<std::int64_t> previousRecordNs_;
    std::string pending_;  // lines decided since the last write
    int outputError_ = 0;
    std::string noteText_;
    std::string noteJson_;
};

} // namespace monitor
