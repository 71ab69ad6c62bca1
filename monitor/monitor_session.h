#pragma once
// The running monitor, apart from where its bytes come from: the decoder, the clock, and the
// printing of one line per record on standard output.

#include "answer_mode.h"
#include "frame_decoder.h"

#include <vector>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace monitor {

// What a datagram line told about a message it carried whole (a VISCA-over-IP header).
struct MessageContext {
    // Ends the text line of each of the message's records; "\"key\":value", one more member
    // of each of their JSON lines. Either may be empty.
    std::string noteText;
    std::string noteJson;
    // Carried by every answer to the message (DueAnswer::tag).
    std::uint32_t answerTag = 0;
    // False: the camera cannot read the message (its payload is no whole VISCA message, or
    // not as long as its header says). Its records are printed as usual; with answers
    // attached it is answered with a syntax error instead of what its records would get.
    bool readable = true;
    // True: a repeat of a message the camera has had already. Its records are printed as
    // usual and never answered by the camera model, so that nothing is carried out twice.
    bool repeat = false;
};

class MonitorSession {
public:
    // `idleNs`: how long the line must stay quiet before kept bytes are printed as unknown.
    // Output goes to the file descriptor of `out`, bypassing its stdio buffer.
    MonitorSession(bool json, std::int64_t idleNs, std::FILE* out);

    // Nanoseconds since the session started; every timestamp printed counts from there.
    std::int64_t Now() const noexcept;

    // Each of these prints the lines it decides in one write before it returns.
    void OnBytes(std::span<const std::uint8_t> bytes);
    // Emits kept bytes once the line has been quiet for the idle gap; call when a wait for
    // bytes has ended without any. Not after a read: time the monitor itself spent between
    // two reads (held up writing its output, or not given the processor) is no silence of
    // the line, and the bytes that came meanwhile are already waiting to be read.
    void OnQuiet();
    // The line has ended: emit everything kept.
    void Finish();
    // One message a datagram line carried whole: decided at once, as OnBytes then Finish.
    void OnMessage(std::span<const std::uint8_t> payload, const MessageContext& context);

    // Milliseconds a reader may wait for bytes before OnQuiet or TakeDueAnswers has work to
    // do; -1: no limit.
    int IdleWaitMs() const noexcept;

    // --answer: every record read from the line goes to `answers` (which must outlive the
    // session), and TakeDueAnswers gives what is due to be written back.
    void AttachAnswers(AnswerMode& answers) noexcept { m_answers = &answers; }
    // The answers due now, oldest first, each printed as an answer; the reader writes them to
    // the line in this order. Empty without AttachAnswers.
    std::vector<DueAnswer> TakeDueAnswers();
    // The sender has gone: nothing it was owed is printed or written any more.
    void DropOwedAnswers();

    // False once standard output can no longer be written; nothing is printed after that.
    bool OutputOk() const noexcept { return m_outputError == 0; }
    // Why the output stopped: 0 while it works, EPIPE when the reader went away (an ordinary
    // end), any other errno value when a write failed (a full disk, an I/O error).
    int OutputError() const noexcept { return m_outputError; }
    // True when the output failed for a reason other than the reader going away.
    bool OutputFailed() const noexcept;

    // Prints one line that is not a record (the virtual line's path), in the chosen form.
    void PrintNotice(const char* jsonKey, const char* label, const char* value);

private:
    void Print(const decode::LineFrame& frame, bool answer);
    void AddNote(std::string& line) const;
    void WritePending();
    void SayWhenAnswersDropped();

    bool m_json;
    std::int64_t m_idleNs;
    int m_outFd;
    std::chrono::steady_clock::time_point m_start;
    decode::FrameDecoder m_decoder;
    decode::FrameDecoder m_answerDecoder;  // what the monitor writes back, for printing
    AnswerMode* m_answers = nullptr;
    std::int64_t m_lastByteNs = 0;
    std::optional<std::int64_t> m_previousRecordNs;
    std::string m_pending;  // lines decided since the last write
    int m_outputError = 0;
    bool m_saidDropped = false;
    // The message OnMessage is deciding; none outside it.
    const MessageContext* m_message = nullptr;
};

} // namespace monitor
