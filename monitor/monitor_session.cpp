#include "monitor_session.h"

#include "answer_mode.h"
#include "frame_meaning.h"
#include "frame_output.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace monitor {

namespace {

// Writes all of `data` to `fd`; 0, or the errno value of the write that failed.
int WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
#if defined(_WIN32)
        const int n = _write(fd, data.data() + done, static_cast<unsigned>(data.size() - done));
#else
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
#endif
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
#if !defined(_WIN32)
        // Standard output shared with a terminal or a program that made it non-blocking.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
#endif
        return n < 0 ? errno : EIO;
    }
    return 0;
}

int FileNumber(std::FILE* out)
{
#if defined(_WIN32)
    return _fileno(out);
#else
    return fileno(out);
#endif
}

} // namespace

LineWriter::LineWriter(int fd, bool json)
    : m_fd(fd), m_json(json), m_formatter([this] { FormatLines(); }), m_output([this] { WriteText(); })
{
}

LineWriter::~LineWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_end = true;
    }
    m_work.notify_all();
    m_formatter.join();
    m_output.join();
}

namespace {

// The fixed part of a packed line; the frame's bytes, its inquiry's and the text follow it.
struct Packed {
    decode::LineProtocol protocol;
    decode::LineProtocol unfinished;
    decode::FrameRole role;
    bool answer;
    bool hasGap;
    bool notice;  // the text is a whole line; no frame
    std::uint16_t size;
    std::uint8_t checkCount;
    std::uint8_t inquirySize;
    std::uint32_t textSize;
    std::array<decode::CheckResult, 2> checks;
    std::uint64_t skipped;
    std::int64_t timeNs;
    std::int64_t gapNs;
};

void Append(std::string& to, const void* data, std::size_t size)
{
    to.append(static_cast<const char*>(data), size);
}

} // namespace

void LineWriter::Pack(std::string& lines, const decode::LineFrame& f, std::optional<std::int64_t> gapNs, bool answer,
                      const std::string& note)
{
    Packed p{};
    p.protocol = f.protocol;
    p.unfinished = f.unfinished;
    p.role = f.role;
    p.answer = answer;
    p.hasGap = gapNs.has_value();
    p.size = static_cast<std::uint16_t>(f.size);
    p.checkCount = static_cast<std::uint8_t>(f.checkCount);
    p.inquirySize = static_cast<std::uint8_t>(f.inquirySize);
    p.textSize = static_cast<std::uint32_t>(note.size());
    p.checks = f.checks;
    p.skipped = f.skipped;
    p.timeNs = f.timeNs;
    p.gapNs = gapNs.value_or(0);
    Append(lines, &p, sizeof p);
    Append(lines, f.data.data(), f.size);
    Append(lines, f.inquiry.data(), f.inquirySize);
    lines += note;
}

void LineWriter::PackNotice(std::string& lines, const std::string& text)
{
    Packed p{};
    p.notice = true;
    p.textSize = static_cast<std::uint32_t>(text.size());
    Append(lines, &p, sizeof p);
    lines += text;
}

void LineWriter::Hand(std::string& lines)
{
    if (lines.empty())
        return;
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] { return m_waiting.size() < kMostWaiting; });
    if (m_waiting.empty())
        m_waiting.swap(lines);
    else
        m_waiting += lines;
    lines.clear();
    lock.unlock();
    m_work.notify_all();
}

void LineWriter::WhenFails(void (*failed)() noexcept)
{
    const std::lock_guard lock(m_mutex);
    m_failed = failed;
    if (m_error.load() != 0)
        failed();
}

void LineWriter::Drain()
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] { return m_waiting.empty() && !m_formatting && m_text.empty() && !m_writing; });
}

void LineWriter::FormatLines()
{
    std::string lines, text;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return !m_waiting.empty() || m_end; });
        if (m_waiting.empty()) {
            m_formatterDone = true;
            m_work.notify_all();
            return;
        }
        lines.swap(m_waiting);
        m_formatting = true;
        lock.unlock();
        m_room.notify_all();
        text.clear();
        if (m_error.load() == 0)
            Format(lines, text);
        lines.clear();
        lock.lock();
        // The text waits for the output thread, as much as kMostWaiting of it.
        m_room.wait(lock, [&] { return m_text.size() < kMostWaiting; });
        if (m_text.empty())
            m_text.swap(text);
        else
            m_text += text;
        m_formatting = false;
        m_work.notify_all();
        m_room.notify_all();
    }
}

void LineWriter::WriteText()
{
    std::string text;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return !m_text.empty() || m_formatterDone; });
        if (m_text.empty())
            return;
        text.swap(m_text);
        m_writing = true;
        lock.unlock();
        m_room.notify_all();
        const bool writing = m_error.load() == 0;
        if (writing)
            m_error.store(WriteAll(m_fd, text));
        text.clear();
        lock.lock();
        m_writing = false;
        if (writing && m_error.load() != 0 && m_failed)
            m_failed();
        m_room.notify_all();
    }
}

// What the monitor itself answered is marked: "answer: " ahead of the meaning in text,
// "answer":true in JSON.
void LineWriter::Format(const std::string& lines, std::string& out) const
{
    decode::LineFrame frame;
    for (std::size_t at = 0; at < lines.size();) {
        Packed p;
        std::memcpy(&p, lines.data() + at, sizeof p);
        at += sizeof p;
        if (p.notice) {
            out.append(lines, at, p.textSize);
            at += p.textSize;
            continue;
        }
        frame.protocol = p.protocol;
        frame.unfinished = p.unfinished;
        frame.role = p.role;
        frame.size = p.size;
        frame.checkCount = p.checkCount;
        frame.checks = p.checks;
        frame.skipped = p.skipped;
        frame.timeNs = p.timeNs;
        frame.inquirySize = p.inquirySize;
        std::memcpy(frame.data.data(), lines.data() + at, p.size);
        at += p.size;
        std::memcpy(frame.inquiry.data(), lines.data() + at, p.inquirySize);
        at += p.inquirySize;
        const std::optional<std::int64_t> gap = p.hasGap ? std::optional(p.gapNs) : std::nullopt;

        const std::size_t start = out.size();
        if (m_json)
            out += decode::FormatJsonLine(frame, gap);
        else
            decode::AppendTextLine(out, frame, gap);
        if (p.answer && m_json) {
            out.insert(out.size() - 1, ",\"answer\":true");
        } else if (p.answer) {
            const auto meaning = out.rfind(decode::DescribeFrame(frame));
            if (meaning != std::string::npos && meaning >= start)
                out.insert(meaning, "answer: ");
        }
        // The note ends the record: one more member of its JSON object, the last words of its text.
        if (p.textSize != 0 && m_json && out.size() > start && out.back() == '}') {
            out.insert(out.size() - 1, ",");
            out.insert(out.size() - 1, lines, at, p.textSize);
        } else if (p.textSize != 0 && !m_json) {
            out.append("  ").append(lines, at, p.textSize);
        }
        at += p.textSize;
        out += '\n';
    }
}

MonitorSession::MonitorSession(bool json, std::int64_t idleNs, std::FILE* out)
    : m_json(json),
      m_idleNs(idleNs),
      m_start(std::chrono::steady_clock::now()),
      m_decoder([this](const decode::LineFrame& f) {
          Print(f, false);
          if (m_answers) {
              // The answers' decoder hears the question too, so that it reads an answer by
              // the inquiry or request it follows.
              m_answerDecoder.Hear(f.bytes(), f.timeNs);
              if (!m_message)
                  m_answers->OnRecord(f);
              else if (m_message->readable && !m_message->repeat)
                  m_answers->OnRecord(f, m_message->answerTag);
          }
      }),
      m_answerDecoder([this](const decode::LineFrame& f) { Print(f, true); })
{
    std::fflush(out);
    m_writer = std::make_unique<LineWriter>(FileNumber(out), json);
}

std::int64_t MonitorSession::Now() const noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start).count();
}

void MonitorSession::OnBytes(std::span<const std::uint8_t> bytes)
{
    m_lastByteNs = Now();
    m_decoder.Feed(bytes, m_lastByteNs);
    WritePending();
    SayWhenAnswersDropped();
}

// Once, on standard error: the records themselves are all printed, what is missing is answers.
void MonitorSession::SayWhenAnswersDropped()
{
    if (!m_answers || m_answers->Dropped() == 0 || m_saidDropped)
        return;
    m_saidDropped = true;
    std::fprintf(stderr,
                 "brenlo-monitor: the sender writes faster than the answers fall due: more than %zu are owed, "
                 "what comes beyond gets none\n",
                 AnswerMode::kMostOwed);
}

void MonitorSession::OnQuiet()
{
    if (m_decoder.HasPending() && Now() - m_lastByteNs >= m_idleNs)
        m_decoder.Flush();
    WritePending();
}

void MonitorSession::Finish()
{
    m_decoder.Flush();
    WritePending();
}

void MonitorSession::OnMessage(std::span<const std::uint8_t> payload, const MessageContext& context)
{
    m_message = &context;
    m_lastByteNs = Now();
    m_decoder.Feed(payload, m_lastByteNs);
    m_decoder.Flush();
    m_message = nullptr;
    if (m_answers && !context.readable && !context.repeat)
        m_answers->OnUnreadable(m_lastByteNs, context.answerTag);
    WritePending();
    SayWhenAnswersDropped();
}

int MonitorSession::IdleWaitMs() const noexcept
{
    std::optional<std::int64_t> until;
    if (m_decoder.HasPending())
        until = m_lastByteNs + m_idleNs;
    if (const auto due = m_answers ? m_answers->NextDueNs() : std::nullopt; due && (!until || *due < *until))
        until = due;
    if (!until)
        return -1;
    const std::int64_t left = *until - Now();
    return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

std::vector<DueAnswer> MonitorSession::TakeDueAnswers()
{
    if (!m_answers)
        return {};
    auto due = m_answers->TakeDue(Now());
    for (const DueAnswer& a : due) {
        const auto& answer = a.bytes;
        // Each answer is written whole, so it is decided at once. The line's decoder hears it
        // too (unless it is in the middle of a frame from the sender), so that it knows what
        // has been answered: an address reply, for one, ends its address set.
        m_answerDecoder.Feed(answer, Now());
        m_answerDecoder.Flush();
        m_decoder.Hear(answer, Now());
    }
    WritePending();
    return due;
}

void MonitorSession::DropOwedAnswers()
{
    if (m_answers)
        m_answers->SenderGone();
}

void MonitorSession::PrintNotice(const char* jsonKey, const char* label, const char* value)
{
    std::string line;
    if (m_json)
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "{" + std::string.
        line.append("{").append(decode::JsonString(jsonKey)).append(":").append(decode::JsonString(value)).append("}\n");
    else
        line.append(label).append(": ").append(value).append("\n");
    LineWriter::PackNotice(m_pending, line);
    WritePending();
}

void MonitorSession::Print(const decode::LineFrame& frame, bool answer)
{
    std::optional<std::int64_t> gap;
    if (m_previousRecordNs)
        gap = frame.timeNs - *m_previousRecordNs;
    m_previousRecordNs = frame.timeNs;
    if (!OutputOk())
        return;
    static const std::string kNoNote;
    LineWriter::Pack(m_pending, frame, gap, answer, !m_message ? kNoNote : m_json ? m_message->noteJson : m_message->noteText);
}

// One write for all the lines one read of the line decided: a reader behind a pipe sees each
// line as soon as its frame is complete, and a flood costs one system call per read, not one
// per line.
void MonitorSession::WritePending()
{
    if (OutputOk())
        m_writer->Hand(m_pending);
    m_pending.clear();
}

bool MonitorSession::OutputFailed() const noexcept { return OutputError() != 0 && OutputError() != EPIPE; }

} // namespace monitor
