#include "monitor_session.h"

#include "frame_output.h"

#include <string>

namespace monitor {

MonitorSession::MonitorSession(bool json, std::int64_t idleNs, std::FILE* out)
    : json_(json),
      idleNs_(idleNs),
      out_(out),
      start_(std::chrono::steady_clock::now()),
      decoder_([this](const LineFrame& f) { Print(f); })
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
    if (!decoder_.HasPending())
        return -1;
    const std::int64_t left = lastByteNs_ + idleNs_ - Now();
    return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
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

void MonitorSession::SetRecordNote(std::string text, std::string jsonMember)
{
    noteText_ = std::move(text);
    noteJson_ = std::move(jsonMember);
}

void MonitorSession::AddNote(std::string& line) const
{
    if (json_ && !noteJson_.empty() && !line.empty() && line.back() == '}')
        line.insert(line.size() - 1, "," + noteJson_);
    else if (!json_ && !noteText_.empty())
        line.append("  ").append(noteText_);
}

// One write and one flush per record, so a reader behind a pipe sees each line at once.
void MonitorSession::Print(const LineFrame& frame)
{
    std::optional<std::int64_t> gap;
    if (previousRecordNs_)
        gap = frame.timeNs - *previousRecordNs_;
    previousRecordNs_ = frame.timeNs;
    std::string line = json_ ? FormatJsonLine(frame, gap) : FormatTextLine(frame, gap);
    AddNote(line);
    line += '\n';
    if (outputOk_)
        outputOk_ = std::fwrite(line.data(), 1, line.size(), out_) == line.size() && std::fflush(out_) == 0;
}

} // namespace monitor
