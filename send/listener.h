#pragma once
// brenlo-send's ear on the line: reads what comes back, cuts it into records with the decoder
// (or, on a numbered line, takes each datagram with its number), and ties each answer to the
// message it settles by the one rule of decode::OpenQuestions, one set of open questions for
// the whole run. A message that a step gave up on (its time ran out, a signal or a failed step
// ended it) stays open for its late answers, which settle it and never a message sent after
// it. What it hears goes into the StepReport of the step being run.

#include "frame_decoder.h"
#include "mscomm.h"
#include "numbered_line.h"
#include "open_questions.h"
#include "step_report.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace send {

using Clock = std::chrono::steady_clock;

// Every time a run reports counts from its start, in nanoseconds.
std::int64_t NsSince(Clock::time_point start, Clock::time_point t);

// The records of bytes the program itself wrote, as the decoder cuts them.
std::vector<decode::LineFrame> RecordsOf(const HexCommandText& text);

class Listener {
public:
    struct Options {
        int replyTimeoutMs = 1000;
        int retries = 2;  // times a numbered message that got no answer goes again
    };
    // Why a wait for answers ended before its time.
    enum class Cut { No, Signal, OutputClosed };

    // `watched`: the output whose reader going away ends a wait (null: none).
    Listener(CMSComm& comm, Clock::time_point start, const Options& options, std::FILE* watched);

    // A new step named `name`: what is waiting, or left of a cut-off answer, is taken before
    // its frames go out. It is no answer to this step: a late answer to a message of an
    // earlier step settles that one, the rest is discarded.
    void BeginStep(StepReport& r, const std::string& name);
    // The next frame of the same step (a position inquiry after the step's own frames): the
    // messages before it are done with, and what comes now is heard for the new one.
    void NextAsk();

    // After the step's frames went out: each question in them. On a stream line the decoder
    // hears them as well, so that it reads the answers by the request or inquiry they follow,
    // as on a line that carries both; on a numbered line each message goes with its number.
    void Sent(const std::vector<decode::LineFrame>& questions);

    bool Answered() const;
    bool Asked() const { return !m_messages.empty(); }
    bool Failed() const { return m_failed; }
    std::optional<std::int64_t> FinalAnswerNs() const { return m_finalNs; }

    // Reads until every message has its answer or `deadline` passes; with `untilDeadline`
    // reads to the deadline whatever is answered. A message that got no answer goes again
    // after kResendWaitMs, up to `retries` times. Cut::Signal when a signal ended the wait,
    // Cut::OutputClosed when the reader of the output went away meanwhile.
    Cut Read(Clock::time_point deadline, bool untilDeadline);

    // The time for answers is over: bytes kept are taken as they stand. The messages still
    // without their answer stay open for late ones, or with `close` are closed: a camera that
    // gives no answer to what it does not have would otherwise have the next answer of the
    // kind taken for a late one.
    void EndStep(bool close = false);

    // false: neither a signal nor a closed output ends a wait any more (the stops on the way
    // out wait for their answers).
    void WatchEnds(bool watch) { m_watchEnds = watch; }

private:
    // A message of a step waiting for its answer: its open question, and on a numbered line
    // the datagram it went as and what became of it.
    struct Message {
        decode::OpenQuestions::Id id = 0;
        std::size_t asked = 0;                   // its place in the step report's `asked`
        bool inquiry = false;                    // a VISCA inquiry: no side effects, so resent anew
        std::optional<NumberedMessage> sent;     // on a numbered line: as it went, with its number
        Clock::time_point sentAt;                // when it last went
        bool heard = false;     // something of the camera's came for it: it arrived, no more resends
        bool answered = false;  // an answer with its number settled part of it (an ACK at least)
        bool repeated = false;  // sent again with its own number
        bool reset = false;     // a sequence error was answered by RESET and a resend already
        int resends = 0;
        bool done = false;
        // A 0F 01 to it sent once: when it came. An ACK or completion of that number within
        // the resend wait shows that it answered a copy the network made; nothing shows that
        // the camera's count and ours differ.
        std::optional<Clock::time_point> sequenceError;
    };

    std::int64_t SinceStart(Clock::time_point t) const { return NsSince(m_start, t); }
    void AskOne(const decode::LineFrame& question, std::optional<NumberedMessage> sent, Clock::time_point now);
    bool TakeSome(int waitMs);
    Message* Current(decode::OpenQuestions::Id id);
    std::optional<Clock::time_point> Due(Clock::time_point now);
    void SendAgain(Message& m);
    void OnMessage(const NumberedMessage& m, std::int64_t timeNs);
    void Show(HeardList& list, std::span<const std::uint8_t> bytes, std::string kind, std::string meaning,
              std::optional<std::uint32_t> sequence);
    void Settled(Message& m, const decode::OpenQuestions::Settlement& s, const decode::LineFrame& frame);
    void OnRecord(const decode::LineFrame& frame, std::optional<std::uint32_t> sequence);
    void Show(HeardList& list, const decode::LineFrame& frame, const decode::Reply& r, std::optional<std::uint32_t> sequence,
              std::string of = {});
    void OnControlError(const NumberedMessage& m, std::uint8_t code, std::int64_t timeNs);
    void ResetAndSendAgain(Message& q);
    void Fail(Message& q, std::int64_t timeNs);

    CMSComm& m_comm;
    NumberedLine* m_numbered;
    Clock::time_point m_start;
    int m_retries;
    std::int64_t m_replyNs;
    std::FILE* m_watched;
    decode::OpenQuestions m_open;
    std::map<decode::OpenQuestions::Id, std::string> m_askedBy;  // the step each open question is of
    decode::FrameDecoder m_decoder;
    std::deque<Message> m_messages;  // this step's
    StepReport* m_report = nullptr;
    std::string m_step;
    bool m_discarding = false;
    bool m_watchEnds = true;
    bool m_failed = false;
    std::optional<std::int64_t> m_finalNs;
};

} // namespace send
