#include "answer_mode.h"

#include "visca_message.h"

#include <algorithm>

namespace monitor {

AnswerMode::AnswerMode(const AnswerOptions& options)
    : m_model(decode::CameraModelOptions{.delayNs = static_cast<std::int64_t>(options.delayMs) * 1'000'000,
                                         .viscaError = options.viscaError,
                                         .moveNs = static_cast<std::int64_t>(options.moveTimeMs) * 1'000'000,
                                         .stuck = options.stuck,
                                         .recorded = options.recorded})
    , m_inquiryLaterNs(static_cast<std::int64_t>(options.inquiryDelayMs.value_or(options.delayMs) - options.delayMs) * 1'000'000)
{
}

void AnswerMode::OnRecord(const decode::LineFrame& frame, std::uint32_t tag)
{
    std::vector<decode::TimedAnswer> answers = m_model.AnswersTo(frame);
    // The model answers an inquiry one delay after it; a camera may take longer to read a value.
    if (frame.protocol == decode::LineProtocol::Visca && IsViscaToOneCamera(frame.bytes()[0]) && IsViscaInquiry(frame.bytes()))
        for (decode::TimedAnswer& a : answers)
            a.dueNs += m_inquiryLaterNs;
    Schedule(std::move(answers), tag);
}

void AnswerMode::OnUnreadable(std::int64_t timeNs, std::uint32_t tag)
{
    Schedule(m_model.AnswersToUnreadable(timeNs), tag);
}

void AnswerMode::Schedule(std::vector<decode::TimedAnswer> answers, std::uint32_t tag)
{
    if (m_pending.size() + answers.size() > kMostOwed) {
        m_dropped += answers.size();
        return;
    }
    for (decode::TimedAnswer& a : answers) {
        const auto at = std::upper_bound(m_pending.begin(), m_pending.end(), a.dueNs,
                                         [](std::int64_t due, const Pending& p) { return due < p.answer.dueNs; });
        m_pending.insert(at, Pending{std::move(a), tag});
    }
}

std::vector<DueAnswer> AnswerMode::TakeDue(std::int64_t nowNs)
{
    const auto end = std::find_if(m_pending.begin(), m_pending.end(), [nowNs](const Pending& p) { return p.answer.dueNs > nowNs; });
    std::vector<DueAnswer> due;
    for (auto it = m_pending.begin(); it != end; ++it)
        due.push_back({std::move(it->answer.bytes), it->tag});
    m_pending.erase(m_pending.begin(), end);
    return due;
}

void AnswerMode::SenderGone()
{
    m_pending.clear();
    m_model.SenderGone();
}

std::optional<std::int64_t> AnswerMode::NextDueNs() const
{
    if (m_pending.empty())
        return std::nullopt;
    return m_pending.front().answer.dueNs;
}

} // namespace monitor
