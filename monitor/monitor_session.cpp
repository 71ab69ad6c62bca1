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
    : json_(json),
      idleNs_(idleNs),
#if defined(_WIN32)
      outFd_(_fileno(out)),
#else
      outFd_(fileno(out)),
#endif
      start_(std::chrono::steady_clock::now()),
      decoder_([this](const LineFrame& f) {
          if (hearingAnswer_)
              return;
          Print(f, false);
          if (answers_) {
              // The answers' decoder hears the question too, unprinted, so that it reads
              // an answer by the inquiry or request it follows.
              hearingQuestion_ = true;
              answerDecoder_.Feed(f.bytes(), f.timeNs);
              answerDecoder_.Flush();
              hearingQuestion_ = false;
              answers_->OnRecord(f);
          }
      }),
      answerDecoder_([this](const LineFrame& f) {
          if (!hearingQuestion_)
              Print(f, true);
      })
{
    std::fflush(out);
}

std::int64_t MonitorSession::Now() const noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

void MonitorSession::OnBytes(std::span<const std::uint8_t> bytes)
{
    lastByteNs_ = Now();
    decoder_.Feed(bytes, lastByteNs_);
    WritePending();
}

void MonitorSession::OnQuiet()
{
    if (decoder_.HasPending() && Now() - lastByteNs_ >= idleNs_)
        decoder_.Flush();
    WritePending();
}

void MonitorSession::Finish()
{
    decoder_.Flush();
    WritePending();
}

int MonitorSession::IdleWaitMs() const noexcept
{
    std::optional<std::int64_t> until;
    if (decoder_.HasPending())
        until = lastByteNs_ + idleNs_;
    if (const auto due = answers_ ? answers_->NextDueNs() : std::nullopt; due && (!until || *due < *until))
        until = due;
    if (!until)
        return -1;
    const std::int64_t left = *until - Now();
    return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

std::vector<std::vector<std::uint8_t>> MonitorSession::TakeDueAnswers()
{
    if (!answers_)
        return {};
    auto due = answers_->TakeDue(Now());
    for (const auto& answer : due) {
        // Each answer is written whole, so it is decided at once. The line's decoder hears it
        // too, unprinted (unless it is in the middle of a frame from the sender), so that it
        // knows what has been answered: an address reply, for one, ends its address set.
        answerDecoder_.Feed(answer, Now());
        answerDecoder_.Flush();
        if (!decoder_.HasPending()) {
            hearingAnswer_ = true;
            decoder_.Feed(answer, Now());
            decoder_.Flush();
            hearingAnswer_ = false;
        }
    }
    WritePending();
    return due;
}

void MonitorSession::PrintNotice(const char* jsonKey, const char* label, const char* value)
{
    if (json_)
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "{" + std::string.
        pending_.append("{").append(JsonString(jsonKey)).append(":").append(JsonString(value)).append("}\n");
    else
        pending_.append(label).append(": ").append(value).append("\n");
    WritePending();
}

void MonitorSession::SetRecordNote(std::string text, std::string jsonMember)
{
    noteText_ = std::move(text);
    noteJson_ = std::move(jsonMember);
}

// `line` ends in the record just formatted.
void MonitorSession::AddNote(std::string& line) const
{
    if (json_ && !noteJson_.empty() && !line.empty() && line.back() == '}')
        line.insert(line.size() - 1, "," + noteJson_);
    else if (!json_ && !noteText_.empty())
        line.append("  ").append(noteText_);
}

// What the monitor itself answered is marked: "answer: " ahead of the meaning in text,
// "answer":true in JSON.
void MonitorSession::Print(const LineFrame& frame, bool answer)
{
    std::optional<std::int64_t> gap;
    if (previousRecordNs_)
        gap = frame.timeNs - *previousRecordNs_;
    previousRecordNs_ = frame.timeNs;
    if (!OutputOk())
        return;
    const std::size_t start = pending_.size();
    if (json_)
        pending_ += FormatJsonLine(frame, gap);
    else
        AppendTextLine(pending_, frame, gap);
    if (answer && json_) {
        pending_.insert(pending_.size() - 1, ",\"answer\":true");
    } else if (answer) {
        const auto at = pending_.rfind(DescribeFrame(frame));
        if (at != std::string::npos && at >= start)
            pending_.insert(at, "answer: ");
    }
    AddNote(pending_);
    pending_ += '\n';
}

// One write for all the lines one read of the line decided: a reader behind a pipe sees each
// line as soon as its frame is complete, and a flood costs one system call per read, not one
// per line.
void MonitorSession::WritePending()
{
    if (pending_.empty())
        return;
    if (OutputOk())
        outputError_ = WriteAll(outFd_, pending_);
    pending_.clear();
}

bool MonitorSession::OutputFailed() const noexcept { return outputError_ != 0 && outputError_ != EPIPE; }

} // namespace monitor
