#pragma once
// brenlo-monitor --answer: the monitor answers what the sender writes as the camera and the
// infrared module would (camera_model.h), each answer at its due time.

#include "camera_model.h"
#include "line_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

struct AnswerOptions {
    int delayMs = 20;                      // --answer-delay
    std::optional<int> inquiryDelayMs;     // --inquiry-delay: a VISCA inquiry's; none: delayMs
    std::optional<std::uint8_t> viscaError; // --answer-error
    int moveTimeMs = 0;                    // --move-time
    std::array<bool, 4> stuck{};           // --stuck, by decode::Axis
    std::string cameraReport;              // --camera-report FILE
    std::optional<decode::RecordedCamera> recorded;  // what that file holds, once read
};

// One answer to write back, with the tag of the message it answers.
struct DueAnswer {
    std::vector<std::uint8_t> bytes;
    std::uint32_t tag = 0;
};

class AnswerMode {
public:
    explicit AnswerMode(const AnswerOptions& options);

    // A record the sender wrote: schedules the answers it calls for. `tag` goes with each of
    // them: what the line needs to send an answer back (a VISCA-over-IP sequence number).
    void OnRecord(const decode::LineFrame& frame, std::uint32_t tag = 0);
    // A message the line carried that the camera cannot read (at `timeNs`): schedules the
    // camera's syntax error.
    void OnUnreadable(std::int64_t timeNs, std::uint32_t tag);

    // The answers due by `nowNs`, oldest first, taken off the schedule.
    std::vector<DueAnswer> TakeDue(std::int64_t nowNs);

    // When the next answer is due; nothing when none waits.
    std::optional<std::int64_t> NextDueNs() const;

    // The sender has gone: every answer still owed to it is dropped.
    void SenderGone();

    // At most this many answers are owed at once: a sender that writes faster than the
    // answers fall due (a flood, a long --answer-delay) gets no answer to what comes beyond,
    // so that the schedule stays small.
    static constexpr std::size_t kMostOwed = 4096;
    // How many answers were dropped for that so far.
    std::size_t Dropped() const noexcept { return m_dropped; }

private:
    struct Pending {
        decode::TimedAnswer answer;
        std::uint32_t tag;
    };
    void Schedule(std::vector<decode::TimedAnswer> answers, std::uint32_t tag);

    decode::CameraModel m_model;
    std::int64_t m_inquiryLaterNs = 0;  // how much later than the model's an inquiry is answered
    std::vector<Pending> m_pending; // by due time; equal times keep their order
    std::size_t m_dropped = 0;
};

} // namespace monitor
