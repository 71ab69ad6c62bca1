#include "answer_mode.h"

#include <algorithm>

namespace monitor {

AnswerMode::AnswerMode(const AnswerOptions& options)
    : model_(static_cast<std::int64_t>(options.delayMs) * 1'000'000, options.viscaError)
{
}

void AnswerMode::OnRecord(const LineFrame& frame)
{
    for (TimedAnswer& a : model_.AnswersTo(frame)) {
        const auto at = std::upper_bound(pending_.begin(), pending_.end(), a.dueNs,
                                         [](std::int64_t due, const TimedAnswer& p) { return due < p.dueNs; });
        pending_.insert(at, std::move(a));
    }
}

std::vector<std::vector<std::uint8_t>> AnswerMode::TakeDue(std::int64_t nowNs)
{
    const auto end = std::find_if(pending_.begin(), pending_.end(), [nowNs](const TimedAnswer& a) { return a.dueNs > nowNs; });
    std::vector<std::vector<std::uint8_t>> due;
    for (auto it = pending_.begin(); it != end; ++it)
        due.push_back(std::move(it->bytes));
    pending_.erase(pending_.begin(), end);
    return due;
}

std::optional<std::int64_t> AnswerMode::NextDueNs() const
{
    if (pending_.empty())
        return std::nullopt;
    return pending_.front().dueNs;
}

} // namespace monitor
