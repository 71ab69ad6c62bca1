#pragma once
// brenlo-monitor --answer: the monitor answers what the sender writes as the camera and the
// infrared module would (camera_model.h), each answer at its due time.

#include "camera_model.h"
#include "line_frame.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace monitor {

struct AnswerOptions {
    int delayMs = 20;                      // --answer-delay
    std::optional<std::uint8_t> viscaError; // --answer-error
};

class AnswerMode {
public:
    explicit AnswerMode(const AnswerOptions& options);

    // A record the sender wrote: schedules the answers it calls for.
    void OnRecord(const LineFrame& frame);

    // The answers due by `nowNs`, oldest first, taken off the schedule.
    std::vector<std::vector<std::uint8_t>> TakeDue(std::int64_t nowNs);

    // When the next answer is due; nothing when none waits.
    std::optional<std::int64_t> NextDueNs() const;

private:
    CameraModel model_;
    std::vector<TimedAnswer> pending_; // by due time; equal times keep their order
};

} // namespace monitor
