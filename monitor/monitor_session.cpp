#include "monitor_session.h"

#include "answer_mode.h"
#include "frame_meaning.h"
#include "frame_output.h"

#include <cerrno>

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

} // namespace

MonitorSession::MonitorSession(bool json, std::int64_t idleNs, std::FILE* out)
    : m_json(json),
      m_idleNs(idleNs),
#if defined(_WIN32)
      m_outFd(_fileno(out)),
#else
      m_outFd(fileno(out)),
#endif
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
    if (m_json)
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "{" + std::string.
        m_pending.append("{").append(decode::JsonString(jsonKey)).append(":").append(decode::JsonString(value)).append("}\n");
    else
        m_pending.append(label).append(": ").append(value).append("\n");
    WritePending();
}

// `line` ends in the record just formatted.
void MonitorSession::AddNote(std::string& line) const
{
    if (!m_message)
        return;
    if (m_json && !m_message->noteJson.empty() && !line.empty() && line.back() == '}')
        line.insert(line.size() - 1, "," + m_message->noteJson);
    else if (!m_json && !m_message->noteText.empty())
        line.append("  ").append(m_message->noteText);
}

// What the monitor itself answered is marked: "answer: " ahead of the meaning in text,
// "answer":true in JSON.
void MonitorSession::Print(const decode::LineFrame& frame, bool answer)
{
    std::optional<std::int64_t> gap;
    if (m_previousRecordNs)
        gap = frame.timeNs - *m_previousRecordNs;
    m_previousRecordNs = frame.timeNs;
    if (!OutputOk())
        return;
    const std::size_t start = m_pending.size();
    if (m_json)
        m_pending += decode::FormatJsonLine(frame, gap);
    else
        decode::AppendTextLine(m_pending, frame, gap);
    if (answer && m_json) {
        m_pending.insert(m_pending.size() - 1, ",\"answer\":true");
    } else if (answer) {
        const auto at = m_pending.rfind(decode::DescribeFrame(frame));
        if (at != std::string::npos && at >= start)
            m_pending.insert(at, "answer: ");
    }
    AddNote(m_pending);
    m_pending += '\n';
}

// One write for all the lines one read of the line decided: a reader behind a pipe sees each
// line as soon as its frame is complete, and a flood costs one system call per read, not one
// per line.
void MonitorSession::WritePending()
{
    if (m_pending.empty())
        return;
    if (OutputOk())
        m_outputError = WriteAll(m_outFd, m_pending);
    m_pending.clear();
}

bool MonitorSession::OutputFailed() const noexcept { return m_outputError != 0 && m_outputError != EPIPE; }

} // namespace monitor
