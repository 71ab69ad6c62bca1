#include "answer_mode.h"

#include <algorithm>

namespace monitor {

AnswerMode::AnswerMode(const AnswerOptions& options)
    : model_(static_cast<std::int64_t>(options.delayMs) * 1'000'000, options.viscaError)
{
}

void AnswerMode::OnRecord(const LineFrame& frame, std::uint32_t tag)
{
    Schedule(model_.AnswersTo(frame), tag);
}

void AnswerMode::OnUnreadable(std::int64_t timeNs, std::uint32_t tag)
{
    Schedule(model_.AnswersToUnreadable(timeNs), tag);
}

void AnswerMode::Schedule(std::vector<TimedAnswer> answers, std::uint32_t tag)
{
    for (TimedAnswer& a : answers) {
        const auto at = std::upper_bound(pending_.begin(), pending_.end(), a.dueNs,
                                         [](std::int64_t due, const Pending& p) { return due < p.answer.dueNs; });
        pending_.insert(at, Pending{std::move(a), tag});
    }
}

std::vector<DueAnswer> AnswerMode::TakeDue(std::int64_t nowNs)
{
    const auto end = std::find_if(pending_.begin(), pending_.end(), [nowNs](const Pending& p) { return p.answer.dueNs > nowNs; });
    std::vector<DueAnswer> due;
    for (auto it = pending_.begin(); it != end; ++it)
        due.push_back({std::move(it->answer.bytes), it->tag});
    pending_.erase(pending_.begin(), end);
    return due;
}

std::optional<std::int64_t> AnswerMode::NextDueNs() const
{
    if (pending_.empty())
        return std::nullopt;
    return pending_.front().answer.dueNs;
}

} // namespace monitor
