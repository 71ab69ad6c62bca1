#pragma once
// What became of one step of a brenlo-send run: what it heard, how it was judged, and what it
// learnt of the camera. The run fills it in; the writers (run_writer.h) write it.

#include "camera_report.h"
#include "line_frame.h"
#include "positions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace send {

enum class Outcome {
    CarriedOut,
    NoAnswerExpected,
    DeviceError,
    NoAnswer,
    Waited,
    LineLost,
    NotSent,       // the line cannot carry the step's frame (Modbus on a VISCA-over-IP line)
    Interrupted,   // a signal, or the reader of the output going away, ended the step
    NotAsExpected, // the camera answered, and its position is not what the expectation asks
};

// "carried out", "no answer expected", "error", ..., "not as expected": the result's words
// in both printed forms.
const char* OutcomeName(Outcome o);

struct Heard {
    std::string bytes;   // hex text, the first bytes of a long record
    std::string kind;    // "ack", "completion", "control error", "not an answer" ...
    std::string meaning;
    std::optional<std::uint32_t> sequence;  // on a numbered line: the number its datagram carried
    std::string of;      // a late answer: the step whose message it settles
};

// The records of one kind a step heard: the first kMaxShown, and how many more, so that a far
// end that floods the line cannot make a step's report, or the memory behind it, grow without
// end.
class HeardList {
public:
    static constexpr std::size_t kMaxShown = 64;

    bool Full() const { return m_shown.size() >= kMaxShown; }
    // Shows one record; the caller has seen that the list is not full.
    void Add(Heard h) { m_shown.push_back(std::move(h)); }
    // Counts one record that is not shown, with its bytes.
    void Count(std::size_t bytes)
    {
        ++m_more;
        m_moreBytes += bytes;
    }
    // Bytes of a shown record that it counts and does not show.
    void CountBytes(std::size_t bytes) { m_moreBytes += bytes; }
    bool Empty() const { return m_shown.empty() && m_more == 0; }
    const std::vector<Heard>& Shown() const { return m_shown; }
    std::uint64_t More() const { return m_more; }
    std::uint64_t MoreBytes() const { return m_moreBytes; }

private:
    std::vector<Heard> m_shown;
    std::uint64_t m_more = 0;
    std::uint64_t m_moreBytes = 0;
};

// One message of a step as it was asked, with the answers that settled it, in order (an ACK,
// then a completion or an error; an inquiry's answer): at most a few, whatever the line brings.
struct AskedMessage {
    decode::LineFrame question;
    std::vector<decode::LineFrame> answers;
    bool settled = false;  // its final answer came
};

struct StepReport {
    std::int64_t startNs = 0;   // since the run began
    std::int64_t durationNs = 0;
    HeardList discarded;        // waiting before the step's frames went out: never judged
    HeardList answers;          // judged, or no answer at all and shown
    HeardList ignored;          // answers that are no answer of this step's messages
    HeardList late;             // answers that settle a message of an earlier step
    std::vector<std::string> events;  // messages sent again, RESETs
    std::vector<AskedMessage> asked;   // the step's messages, the position inquiries included
    Outcome outcome = Outcome::CarriedOut;
    std::optional<std::int64_t> roundTripNs;
    std::string problem;        // the line was lost: why
    bool onTheWayOut = false;   // a stop the run sent as it ended early

    // A reading: where the camera said it is. An expectation: what it compared that with (the
    // last reading, or the preset's) and its verdict in words, met or not.
    std::optional<decode::Position> position;
    std::optional<decode::Position> before;
    std::string verdict;

    // A camera report's entry made of the step's answers, and, against a reference, how the
    // entry differs from the reference's (empty: it answers as the reference does) or why it
    // was not compared.
    std::optional<report::InquiryResult> inquiry;
    std::optional<report::CommandResult> command;
    bool compared = false;
    std::vector<std::string> differences;
    std::string notCompared;
};

} // namespace send
