#pragma once
// The questions a controller has asked on one line that still wait for answers, and which of
// them an answer settles. The dialog's line log and brenlo-send judge by this one rule, so the
// two never judge the same answers differently.
//
// Answers on a serial line name no question, so they are tied by kind and order, as a VISCA
// camera and a Modbus unit answer in the order they were asked:
//  - an ACK belongs to the oldest open command that has had no ACK yet;
//  - a completion to the open command whose ACK named its socket (the interface clear to one
//    camera, which gets no ACK, to its bare completion);
//  - an error to the open command whose ACK named its socket, or else to the oldest open
//    question that has had no answer yet (an error replaces the ACK);
//  - an inquiry's answer (y0 50 .. FF) to the oldest open inquiry: never a command, and a bare
//    completion never settles an inquiry;
//  - an address reply (88 30 0n FF) to the address set, the interface clear broadcast to itself
//    come back round the chain;
//  - a Modbus answer to the oldest open request it fits (unit, function, echo, size);
//  - a PELCO-D position answer (59, 5B, 5D) to the oldest open query of its kind (51, 53, 55)
//    to the address it comes from.
// Every answer comes from the camera or unit asked. On a line whose datagrams carry sequence
// numbers (VISCA over IP) an answer's number must be its question's as well, and a completion
// that overtook its ACK counts.
//
// A question whose reply time passed is expired, not closed: it stays open for its late
// answers (lateNs more for its first answer, and until its socket is taken again for the
// completion an ACK promised), and being older it takes them before any newer question. So a
// slow camera's answer is shown late for its own question and never settles a newer one.

#include "line_frame.h"
#include "reply.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace decode {

class OpenQuestions {
public:
    using Id = std::uint64_t;

    struct Options {
        std::int64_t replyNs = 1'000'000'000;  // from a question to its final answer
        // After its reply time, how long a question that had no answer at all stays open for
        // its first, late answer; one that had its ACK waits for its completion until its
        // socket is taken again, or kCompletionLateNs.
        std::int64_t lateNs = 4'000'000'000;
        bool numbered = false;  // answers carry their question's sequence number
    };
    // How long after its reply time an ACKed command still waits for its completion at most:
    // a long move (a preset recall, home) completes late, and the socket ties it safely.
    static constexpr std::int64_t kCompletionLateNs = 60'000'000'000;
    // Questions kept open at most; the oldest go first beyond it.
    static constexpr std::size_t kMaxOpen = 256;

    struct Question {
        Id id = 0;
        LineFrame frame;               // its timeNs is when it was asked
        std::int64_t deadlineNs = 0;   // its reply time ends
        std::optional<std::uint32_t> sequence;
        std::optional<int> ackSocket;  // the socket its ACK named
        bool expired = false;          // its reply time passed without a final answer
    };

    struct Settlement {
        std::optional<Id> question;   // the question it settles, or none: it answers nothing open
        Reply reply;                  // read against that question, or on its own
        bool final = false;           // it ends the question (an ACK does not)
        bool late = false;            // it came after the question's reply time
        std::int64_t roundTripNs = 0; // from the question to this answer
        std::optional<Id> also;       // a cancel that an error "command cancelled" or "no socket" answers too
    };

    OpenQuestions();
    explicit OpenQuestions(Options options);

    // Opens `question`, asked at its timeNs, with its reply time ending at `deadlineNs` (its
    // timeNs + replyNs by default); `sequence` is its datagram's number on a numbered line.
    // A frame that asks nothing (IsQuestion false) opens nothing: nullopt.
    std::optional<Id> Ask(const LineFrame& question, std::optional<std::uint32_t> sequence = {},
                          std::optional<std::int64_t> deadlineNs = {});

    // What `answer`, received at its timeNs (with `sequence` on a numbered line), settles. A
    // final answer closes its question.
    Settlement Answer(const LineFrame& answer, std::optional<std::uint32_t> sequence = {});

    // Marks the questions whose reply time has passed by `nowNs` expired and returns them,
    // oldest first; closes those whose time for late answers has passed as well.
    std::vector<Id> ExpireDue(std::int64_t nowNs);
    // Expires one question at once, whatever its deadline (a run that gives up on it).
    void Expire(Id id);
    // The soonest deadline of the questions not yet expired.
    std::optional<std::int64_t> NextDeadlineNs() const;

    // An open question, or nullptr once it is closed.
    const Question* Find(Id id) const;
    // The question now goes with another number (sent again after a RESET).
    void Renumber(Id id, std::uint32_t sequence);
    // Closes a question without an answer.
    void Close(Id id);
    void Clear();

    const std::deque<Question>& Open() const { return m_open; }

private:
    Question* Get(Id id);
    std::deque<Question>::iterator At(Id id);
    Settlement Settle(Question& q, const Reply& reply, const LineFrame& answer, bool final);

    Options m_options;
    std::deque<Question> m_open;  // oldest first
    Id m_nextId = 1;
};

} // namespace decode
