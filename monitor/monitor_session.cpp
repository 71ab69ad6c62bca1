#include "monitor_session.h"

#include "answer_mode.h"
#include "frame_meaning.h"
#include "frame_output.h"

#include <string>

namespace monitor {

MonitorSession::MonitorSession(bool json, std::int64_t idleNs, std::FILE* out)
    : json_(json),
      idleNs_(idleNs),
      out_(out),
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
}

std::int64_t MonitorSession::Now() const noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

void MonitorSession::OnBytes(std::span<const std::uint8_t> bytes)
{
    lastByteNs_ = Now();
    decoder_.Feed(bytes, lastByteNs_);
}

void MonitorSession::OnQuiet()
{
    if (decoder_.HasPending() && Now() - lastByteNs_ >= idleNs_)
        decoder_.Flush();
}

void MonitorSession::Finish() { decoder_.Flush(); }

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
    return due;
}

void MonitorSession::PrintNotice(const char* jsonKey, const char* label, const char* value)
{
    std::string line;
    if (json_)
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "{" + std::string.
        line.append("{").append(JsonString(jsonKey)).append(":").append(JsonString(value)).append("}\n");
    else
        line = std::string(label) + ": " + value + "\n";
    outputOk_ = outputOk_ && std::fputs(line.c_str(), out_) >= 0 && std::fflush(out_) == 0;
}

// One write and one flush per record, so a reader behind a pipe sees each line at once.
// What the monitor itself answered is marked: "answer: " ahead of the meaning in text,
// "answer":true in JSON.
void MonitorSession::Print(const LineFrame& frame, bool answer)
{
    std::optional<std::int64_t> gap;
    if (previousRecordNs_)
        gap = frame.timeNs - *previousRecordNs_;
    previousRecordNs_ = frame.timeNs;
    std::string line = json_ ? FormatJsonLine(frame, gap) : FormatTextLine(frame, gap);
    if (answer && json_)
        line.insert(line.size() - 1, ",\"answer\":true");
    else if (const auto at = line.rfind(DescribeFrame(frame)); answer && at != std::string::npos)
        line.insert(at, "answer: ");
    line += '\n';
    if (outputOk_)
        outputOk_ = std::fwrite(line.data(), 1, line.size(), out_) == line.size() && std::fflush(out_) == 0;
}

} // namespace monitor
