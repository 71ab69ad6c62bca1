#include "line_log_recorder.h"

#include <QMetaObject>

#include <system_error>

using line_log::AppendEventJson;
using line_log::AppendFrameJson;
using line_log::JsonParts;
using line_log::JsonPartsOf;
using line_log::JsonTimes;

bool CLineLog::Recorder::Open(const std::string& path, profile_file::WriteProblem* why)
{
    if (!m_file.Open(path, why))
        return false;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        m_file.Close();
        if (why)
            *why = {profile_file::WriteFault::Other, e.what()};
        return false;
    }
    return true;
}

void CLineLog::Recorder::Hand()
{
    if (m_filling.lines == 0)
        return;
    const std::size_t bytes = m_filling.used;
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_queuedBytes < kMaxQueuedBytes; });
        m_queue.push_back(std::move(m_filling));
        m_queuedBytes += bytes;
        m_filling = Batch();
        if (!m_spare.empty()) {
            m_filling = std::move(m_spare.back());
            m_spare.pop_back();
        }
        // A writer that looks again soon needs no waking, which would cost this thread more
        // than the rest of the hand-over.
        if (!m_asleep)
            return;
    }
    m_wake.notify_one();
}

std::optional<profile_file::WriteProblem> CLineLog::Recorder::Finish()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    m_file.Close();
    return m_failure;
}

std::uint64_t CLineLog::Recorder::ReadNumber(const char*& p)
{
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<std::uint8_t>(*p++);
        n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return n;
    }
}

std::int64_t CLineLog::Recorder::ReadSigned(const char*& p)
{
    const std::uint64_t n = ReadNumber(p);
    return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
}

void CLineLog::Recorder::Run()
{
    std::string out;
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            const auto due = [&] { return !m_queue.empty() || m_stopping; };
            // While batches come, it looks for the next one every kLookAgain; once none came
            // for kLooks of them it sleeps until the next is handed.
            for (int looked = 0; !due(); ++looked) {
                if (looked < kLooks) {
                    m_wake.wait_for(lock, kLookAgain);
                    continue;
                }
                m_asleep = true;
                m_wake.wait(lock, due);
                m_asleep = false;
            }
            if (m_queue.empty())
                return;
            batch = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const std::size_t bytes = batch.used;
        if (!m_failure) {
            out.clear();
            const char* p = batch.bytes.data();
            for (std::size_t n = 0; n < batch.lines; ++n) {
                Format(p, out);
                out += '\n';
            }
            profile_file::WriteProblem problem;
            if (!m_file.Append(out, &problem)) {
                m_file.Close();
                m_failure = problem;
                QMetaObject::invokeMethod(
                    &m_log, [log = &m_log, number = m_number] { log->RecordingFailed(number); }, Qt::QueuedConnection);
            }
        }
        batch.used = 0;
        batch.lines = 0;
        {
            std::lock_guard lock(m_mutex);
            m_queuedBytes -= bytes;
            if (m_spare.size() < 2)
                m_spare.push_back(std::move(batch));
        }
        m_room.notify_one();
    }
}

void CLineLog::Recorder::Format(const char*& p, std::string& out)
{
    const auto lead = static_cast<std::uint8_t>(*p++);
    JsonParts* parts = nullptr;
    if ((lead & kEventLine) == 0) {
        const std::size_t slot = lead & 0x0F;
        if (lead & kNewKind) {
            KindHead head;
            std::memcpy(&head, p, sizeof head);
            p += sizeof head;
            decode::LineFrame frame;
            frame.protocol = head.protocol;
            std::memcpy(frame.data.data(), p, head.size);
            frame.size = head.size;
            frame.checks = head.checks;
            frame.checkCount = head.checkCount;
            frame.unfinished = head.unfinished;
            frame.skipped = head.skipped;
            frame.role = head.role;
            std::memcpy(frame.inquiry.data(), p + head.size, head.inquirySize);
            frame.inquirySize = head.inquirySize;
            const std::string_view reply(p + head.size + head.inquirySize, head.replySize);
            p += head.size + head.inquirySize + head.replySize;
            m_parts[slot] = JsonPartsOf(frame, head.direction == Direction::Sent, head.verdict, reply, head.late, head.unsettled);
        }
        parts = &m_parts[slot];
    }
    const auto flags = static_cast<std::uint8_t>(*p++);
    JsonTimes times;
    const std::int64_t delta = ReadSigned(p);
    times.timeNs = m_writtenTimeNs + delta;
    m_writtenTimeNs = times.timeNs;
    if (flags & kGapIsDelta)
        times.gapNs = delta;
    times.wallMs = m_startWallMs + times.timeNs / 1'000'000;
    if (flags & kGap)
        times.gapNs = ReadSigned(p);
    if (flags & kRoundTrip)
        times.roundTripNs = ReadSigned(p);
    if (flags & kQuestionTime)
        times.questionTimeNs = ReadSigned(p);
    if (parts) {
        AppendFrameJson(out, *parts, times, m_clock);
        return;
    }
    const auto event = static_cast<Event>(*p++);
    const std::size_t size = ReadNumber(p);
    AppendEventJson(out, event, std::string_view(p, size), times, m_clock);
    p += size;
}
