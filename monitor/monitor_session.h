#pragma once
// The running monitor, apart from where its bytes come from: the decoder, the clock, and the
// printing of one line per record on standard output. The records are decoded (and answered)
// on the thread that reads the line; their lines are formatted on a second thread and written
// on a third (LineWriter), so that reading, formatting and writing go side by side.

#include "answer_mode.h"
#include "frame_decoder.h"

#include <vector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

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

// Formats the lines handed to it and writes them to a file descriptor, in the order handed:
// one thread formats, another writes, so that the next lines are formatted while the last go
// out. The lines travel packed (Pack, PackNotice): a record is its frame's few fields and its
// bytes, not the whole LineFrame. Hand waits while kMostWaiting bytes of them wait to be
// formatted, and the formatting while as much text waits to be written, so that a reader
// faster than the output is held back instead of piling lines up.
class LineWriter {
public:
    LineWriter(int fd, bool json);
    ~LineWriter();  // writes what waits, then ends the thread
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Adds to `lines` the line of a record (or of an answer the monitor wrote, `answer`),
    // ended by `note` (MessageContext's, in the form printed), or a whole line of text.
    static void Pack(std::string& lines, const decode::LineFrame& frame, std::optional<std::int64_t> gapNs, bool answer,
                     const std::string& note);
    static void PackNotice(std::string& lines, const std::string& text);

    void Hand(std::string& lines);  // takes them; `lines` is left empty
    // Waits until every line handed has been written (or dropped after a failed write).
    void Drain();
    // 0 while the writes work, else the errno value of the one that failed; nothing is
    // written after that.
    int Error() const noexcept { return m_error.load(); }
    // `failed` is called once, on the writer's thread, when a write fails (at once when one
    // has failed already).
    void WhenFails(void (*failed)() noexcept);

    static constexpr std::size_t kMostWaiting = 1 << 20;

private:
    void FormatLines();  // the formatter's thread
    void WriteText();    // the output's thread
    void Format(const std::string& lines, std::string& out) const;

    int m_fd;
    bool m_json;
    std::mutex m_mutex;
    std::condition_variable m_work;  // lines to format, text to write, or the end
    std::condition_variable m_room;  // what waited was taken
    std::string m_waiting;           // packed lines for the formatter
    bool m_formatting = false;
    std::string m_text;              // formatted text for the output
    bool m_writing = false;
    bool m_end = false;
    bool m_formatterDone = false;
    void (*m_failed)() noexcept = nullptr;
    std::atomic<int> m_error{0};
    std::thread m_formatter;
    std::thread m_output;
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
    // Waits until every line printed so far has been written; OutputError then tells all.
    void Drain() { m_writer->Drain(); }
    // `failed` is called, from another thread, when the output fails (LineWriter::WhenFails).
    void WhenOutputFails(void (*failed)() noexcept) { m_writer->WhenFails(failed); }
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
    bool OutputOk() const noexcept { return m_writer->Error() == 0; }
    // Why the output stopped: 0 while it works, EPIPE when the reader went away (an ordinary
    // end), any other errno value when a write failed (a full disk, an I/O error).
    int OutputError() const noexcept { return m_writer->Error(); }
    // True when the output failed for a reason other than the reader going away.
    bool OutputFailed() const noexcept;

    // Prints one line that is not a record (the virtual line's path), in the chosen form.
    void PrintNotice(const char* jsonKey, const char* label, const char* value);

private:
    void Print(const decode::LineFrame& frame, bool answer);
    void WritePending();
    void SayWhenAnswersDropped();

    bool m_json;
    std::int64_t m_idleNs;
    std::chrono::steady_clock::time_point m_start;
    decode::FrameDecoder m_decoder;
    decode::FrameDecoder m_answerDecoder;  // what the monitor writes back, for printing
    AnswerMode* m_answers = nullptr;
    std::int64_t m_lastByteNs = 0;
    std::optional<std::int64_t> m_previousRecordNs;
    std::string m_pending;  // lines decided since the last hand-over, packed
    std::unique_ptr<LineWriter> m_writer;
    bool m_saidDropped = false;
    // The message OnMessage is deciding; none outside it.
    const MessageContext* m_message = nullptr;
};

} // namespace monitor
