#include "send_run.h"

#include "early_end.h"
#include "frame_decoder.h"
#include "frame_output.h"
#include "numbered_line.h"
#include "open_questions.h"
#include "reply.h"
#include "send_command.h"
#include "serial_error.h"
#include "visca_ip_codec.h"
#include "visca_message.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>

#if !defined(_WIN32)
#include <poll.h>
#endif

namespace send {

namespace {

using Clock = std::chrono::steady_clock;
using decode::LineFrame;
using decode::Reply;
using decode::ReplyKind;

// The longest a wait for input lasts before the run looks for a signal again.
constexpr int kLookMs = 50;
// Records a step shows in each of its lists; the rest are counted, so that a far end that
// floods the line cannot make a step's report, or the memory behind it, grow without end.
constexpr std::size_t kMaxShown = 64;
// Hex text shown of one record at most; longer records show their first bytes and their size.
constexpr std::size_t kMaxShownBytes = 32;
// Takes of waiting input before a step's frames go out: a far end that never stops talking
// cannot hold the step back.
constexpr int kMaxDiscardTakes = 64;

enum class Outcome {
    CarriedOut,
    NoAnswerExpected,
    DeviceError,
    NoAnswer,
    Waited,
    LineLost,
    NotSent,     // the line cannot carry the step's frame (Modbus on a VISCA-over-IP line)
    Interrupted, // a signal, or the reader of the output going away, ended the step
};

struct Heard {
    std::string bytes;   // hex text, the first bytes of a long record
    std::string kind;    // "ack", "completion", "control error", "not an answer" ...
    std::string meaning;
    std::optional<std::uint32_t> sequence;  // on a numbered line: the number its datagram carried
    std::string of;      // a late answer: the step whose message it settles
};

// The records of one kind a step heard: the first kMaxShown, and how many more.
class HeardList {
public:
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

struct StepReport {
    std::int64_t startNs = 0;   // since the run began
    HeardList discarded;        // waiting before the step's frames went out: never judged
    HeardList answers;          // judged, or no answer at all and shown
    HeardList ignored;          // answers that are no answer of this step's messages
    HeardList late;             // answers that settle a message of an earlier step
    std::vector<std::string> events;  // messages sent again, RESETs
    Outcome outcome = Outcome::CarriedOut;
    std::optional<std::int64_t> roundTripNs;
    std::string problem;        // the line was lost: why
    bool onTheWayOut = false;   // a stop the run sent as it ended early
};

// Every time a run reports counts from its start, in nanoseconds.
std::int64_t NsSince(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t - start).count();
}

bool IsFailure(ReplyKind kind)
{
    return kind == ReplyKind::ViscaError || kind == ReplyKind::ModbusException;
}

const char* KindName(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::NotAReply: return "not an answer";
    case ReplyKind::ViscaAck: return "ack";
    case ReplyKind::ViscaCompletion: return "completion";
    case ReplyKind::ViscaError: return "error";
    case ReplyKind::ViscaAddressReply: return "address";
    case ReplyKind::ViscaInquiryReply: return "inquiry answer";
    case ReplyKind::ModbusEcho: return "echo";
    case ReplyKind::ModbusReadReply: return "read answer";
    case ReplyKind::ModbusException: return "exception";
    case ReplyKind::PelcoDPosition: return "position";
    }
    return "not an answer";
}

const char* OutcomeName(Outcome o)
{
    switch (o) {
    case Outcome::CarriedOut: return "carried out";
    case Outcome::NoAnswerExpected: return "no answer expected";
    case Outcome::DeviceError: return "error";
    case Outcome::NoAnswer: return "no answer";
    case Outcome::Waited: return "waited";
    case Outcome::LineLost: return "line lost";
    case Outcome::NotSent: return "not sent";
    case Outcome::Interrupted: return "interrupted";
    }
    return "";
}

std::string ShortHex(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() <= kMaxShownBytes)
        return BytesToHexText(bytes);
    return BytesToHexText(bytes.first(kMaxShownBytes)) + " ... (" + std::to_string(bytes.size()) + " bytes)";
}

// The records of bytes the program itself wrote, or of one datagram's payload, as the
// decoder cuts them.
std::vector<LineFrame> RecordsOf(std::span<const std::uint8_t> bytes, std::int64_t timeNs)
{
    std::vector<LineFrame> records;
    decode::FrameDecoder decoder([&](const LineFrame& f) { records.push_back(f); });
    decoder.Feed(bytes, timeNs);
    decoder.Flush();
    return records;
}

std::vector<LineFrame> RecordsOf(const HexCommandText& text)
{
    CommandFrame bytes;
    HexTextToBytes(text, bytes);
    return RecordsOf(bytes, 0);
}

// A message of a step waiting for its answer: its open question, and on a numbered line the
// datagram it went as and what became of it.
struct Message {
    decode::OpenQuestions::Id id = 0;
    bool inquiry = false;                    // a VISCA inquiry: no side effects, so resent anew
    std::optional<NumberedMessage> sent;     // on a numbered line: as it went, with its number
    Clock::time_point sentAt;                // when it last went
    bool heard = false;     // something of the camera's came for it: it arrived, no more resends
    bool answered = false;  // an answer with its number settled part of it (an ACK at least)
    bool repeated = false;  // sent again with its own number
    bool reset = false;     // a sequence error was answered by RESET and a resend already
    int resends = 0;
    bool done = false;
    // A 0F 01 to it sent once: when it came. An ACK or completion of that number within the
    // resend wait shows that it answered a copy the network made; nothing shows that the
    // camera's count and ours differ.
    std::optional<Clock::time_point> sequenceError;
};

// A RESET in the middle of a run waits as long as the open's.
constexpr int kResetWaitMs = 3000;

// Why a wait for answers ended before its time.
enum class Cut { No, Signal, OutputClosed };

// Whether the reader of `out` has gone (a closed pipe or socket, a terminal hung up), seen
// without writing to it. POSIX systems only; elsewhere the next write tells.
bool OutputClosed(std::FILE* out)
{
#if defined(_WIN32)
    (void)out;
    return false;
#else
    if (!out)
        return false;
    pollfd p{fileno(out), POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
#endif
}

// Reads the line and cuts what arrives into records with the decoder, or, on a numbered
// line, takes each datagram with its number; one set of open questions for the whole run
// (decode::OpenQuestions) says which message each answer settles. A message that a step
// gave up on (its time ran out, a signal or a failed step ended it) stays open for its
// late answers, which settle it and never a message sent after it.
class Listener {
public:
    Listener(CMSComm& comm, Clock::time_point start, const RunOptions& options, std::FILE* out)
        : m_comm(comm), m_numbered(comm.GetNumberedLine()), m_start(start), m_retries(options.retries)
        , m_replyNs(std::int64_t{options.replyTimeoutMs} * 1'000'000), m_out(out)
        , m_open(decode::OpenQuestions::Options{m_replyNs, decode::OpenQuestions::Options{}.lateNs, m_numbered != nullptr})
        , m_decoder([this](const LineFrame& f) { OnRecord(f, std::nullopt); })
    {
    }

    // A new step named `name`: what is waiting, or left of a cut-off answer, is taken before
    // its frames go out. It is no answer to this step: a late answer to a message of an
    // earlier step settles that one, the rest is discarded.
    void BeginStep(StepReport& r, const std::string& name)
    {
        m_messages.clear();
        m_failed = false;
        m_finalNs.reset();
        m_report = &r;
        m_step = name;
        m_open.ExpireDue(SinceStart(Clock::now()));
        std::erase_if(m_askedBy, [&](const auto& asked) { return !m_open.Find(asked.first); });
        if (m_numbered)
            m_numbered->TakeSent();  // what a failed write of the step before left
        m_discarding = true;
        for (int i = 0; i < kMaxDiscardTakes; ++i)
            if (!TakeSome(0))
                break;
        m_decoder.Flush();
        m_discarding = false;
    }

    // After the step's frames went out: each question in them. On a stream line the decoder
    // hears them as well, so that it reads the answers by the request or inquiry they follow,
    // as on a line that carries both; on a numbered line each message goes with its number.
    void Sent(const std::vector<LineFrame>& questions)
    {
        const auto now = Clock::now();
        const std::int64_t at = SinceStart(now);
        if (m_numbered) {
            for (NumberedMessage& m : m_numbered->TakeSent()) {
                const auto records = RecordsOf(m.payload, at);
                if (!records.empty())
                    AskOne(records.front(), std::move(m), now);
            }
            return;
        }
        for (LineFrame q : questions) {
            q.timeNs = at;
            m_decoder.Hear(q.bytes(), at);
            AskOne(q, std::nullopt, now);
        }
    }
    bool Answered() const
    {
        return std::all_of(m_messages.begin(), m_messages.end(), [](const Message& m) { return m.done; });
    }
    bool Asked() const { return !m_messages.empty(); }
    bool Failed() const { return m_failed; }
    std::optional<std::int64_t> FinalAnswerNs() const { return m_finalNs; }

    // Reads until every message has its answer or `deadline` passes; with `untilDeadline`
    // reads to the deadline whatever is answered. A message that got no answer goes again
    // after kResendWaitMs, up to `retries` times. Cut::Signal when a signal ended the wait,
    // Cut::OutputClosed when the reader of the output went away meanwhile.
    Cut Read(Clock::time_point deadline, bool untilDeadline)
    {
        while (untilDeadline || !Answered()) {
            if (m_watchEnds && PendingSignal())
                return Cut::Signal;
            if (m_watchEnds && OutputClosed(m_out))
                return Cut::OutputClosed;
            const auto now = Clock::now();
            if (now >= deadline)
                break;
            auto until = std::min(deadline, now + std::chrono::milliseconds(kLookMs));
            if (const auto due = Due(now))
                until = std::min(until, *due);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
            TakeSome(static_cast<int>(std::max<std::int64_t>(left, 0)));
        }
        return Cut::No;
    }

    // The time for answers is over: bytes kept are taken as they stand, and the messages
    // still without their answer stay open for late ones.
    void EndStep()
    {
        if (!Answered())
            m_decoder.Flush();  // a cut-off answer is shown as it stands
        for (const Message& m : m_messages)
            if (!m.done)
                m_open.Expire(m.id);
    }

    // false: neither a signal nor a closed output ends a wait any more (the stops on the way
    // out wait for their answers).
    void WatchEnds(bool watch) { m_watchEnds = watch; }

private:
    std::int64_t SinceStart(Clock::time_point t) const { return NsSince(m_start, t); }

    void AskOne(const LineFrame& question, std::optional<NumberedMessage> sent, Clock::time_point now)
    {
        const std::optional<std::uint32_t> sequence = sent ? std::optional(sent->sequence) : std::nullopt;
        const auto id = m_open.Ask(question, sequence, question.timeNs + m_replyNs);
        if (!id)
            return;
        Message m;
        m.id = *id;
        m.inquiry = question.protocol == decode::LineProtocol::Visca && IsViscaInquiry(question.bytes());
        m.sent = std::move(sent);
        m.sentAt = now;
        m_messages.push_back(std::move(m));
        m_askedBy[*id] = m_step;
    }

    // Takes what has arrived, waiting up to waitMs when nothing has; false when nothing came.
    bool TakeSome(int waitMs)
    {
        if (m_numbered) {
            std::vector<NumberedMessage> messages = m_numbered->TakeReceived(waitMs);
            const std::int64_t at = SinceStart(Clock::now());
            for (const NumberedMessage& m : messages)
                OnMessage(m, at);
            return !messages.empty();
        }
        const CommandFrame bytes = m_comm.TakeInput(waitMs);
        if (bytes.empty())
            return false;
        m_decoder.Feed(bytes, SinceStart(Clock::now()));
        return true;
    }

    Message* Current(decode::OpenQuestions::Id id)
    {
        const auto m = std::find_if(m_messages.begin(), m_messages.end(), [&](const Message& m) { return m.id == id; });
        return m == m_messages.end() ? nullptr : &*m;
    }

    // On a numbered line: the soonest a message of this step is due for something (a resend,
    // or the RESET after a sequence error nothing else of its number followed); does what is
    // due now.
    std::optional<Clock::time_point> Due(Clock::time_point now)
    {
        if (!m_numbered)
            return std::nullopt;
        std::optional<Clock::time_point> soonest;
        const auto soon = [&](Clock::time_point t) { soonest = std::min(soonest.value_or(t), t); };
        const auto wait = std::chrono::milliseconds(kResendWaitMs);
        for (Message& m : m_messages) {
            if (m.done || !m.sent)
                continue;
            if (m.sequenceError && !m.answered) {
                if (now - *m.sequenceError >= wait)
                    ResetAndSendAgain(m);
                else
                    soon(*m.sequenceError + wait);
                continue;
            }
            if (m.heard || m.resends >= m_retries)
                continue;
            if (now - m.sentAt >= wait)
                SendAgain(m);
            if (m.resends < m_retries)
                soon(m.sentAt + wait);
        }
        return soonest;
    }

    // No answer within the resend wait: a command goes again with its own number, so that a
    // camera that had it can tell the repeat and does not carry it out twice; an inquiry,
    // which changes nothing, goes under a new number, so that a camera that had it answers
    // it again instead of refusing the repeat.
    void SendAgain(Message& m)
    {
        const std::uint32_t was = m.sent->sequence;
        const std::string why = ": no answer within " + std::to_string(kResendWaitMs) + " ms";
        ++m.resends;
        if (m.inquiry) {
            m_comm.SetOutput(m.sent->payload);
            std::vector<NumberedMessage> sent = m_numbered->TakeSent();
            if (!sent.empty()) {
                m.sent = std::move(sent.front());
                m_open.Renumber(m.id, m.sent->sequence);
                m_report->events.push_back("seq " + std::to_string(was) + " sent again as seq "
                                           + std::to_string(m.sent->sequence) + why);
            }
        } else {
            m_numbered->Resend(*m.sent);
            m.repeated = true;
            m_report->events.push_back("seq " + std::to_string(was) + " sent again" + why);
        }
        m.sentAt = Clock::now();
    }

    void OnMessage(const NumberedMessage& m, std::int64_t timeNs)
    {
        if (m.payloadType == visca_ip::kReply) {
            for (const LineFrame& record : RecordsOf(m.payload, timeNs))
                OnRecord(record, m.sequence);
        } else if (m_discarding) {
            Show(m_report->discarded, m.payload, "not an answer",
                 std::string(visca_ip::PayloadTypeName(m.payloadType)) + " datagram", m.sequence);
        } else if (const auto code = visca_ip::ControlErrorCode(m.payloadType, m.payload)) {
            OnControlError(m, *code, timeNs);
        } else {
            Show(Asked() ? m_report->ignored : m_report->answers, m.payload, "not an answer",
                 std::string(visca_ip::PayloadTypeName(m.payloadType)) + " datagram", m.sequence);
        }
    }

    void Show(HeardList& list, std::span<const std::uint8_t> bytes, std::string kind, std::string meaning,
              std::optional<std::uint32_t> sequence)
    {
        if (list.Full())
            list.Count(bytes.size());
        else
            list.Add({ShortHex(bytes), std::move(kind), std::move(meaning), sequence, {}});
    }

    // A message of this step settled (in part, by an ACK) by `s`.
    void Settled(Message& m, const decode::OpenQuestions::Settlement& s, std::int64_t timeNs)
    {
        m.heard = m.answered = true;
        if (m.sequenceError) {
            m_report->events.push_back("seq " + std::to_string(m.sent->sequence)
                                       + ": the 0F 01 answered a copy of it the network made, ignored");
            m.sequenceError.reset();
        }
        if (!s.final)
            return;
        m.done = true;
        m_failed = m_failed || IsFailure(s.reply.kind);
        m_finalNs = timeNs;
    }

    void OnRecord(const LineFrame& frame, std::optional<std::uint32_t> sequence)
    {
        const decode::OpenQuestions::Settlement s = m_open.Answer(frame, sequence);
        if (s.question) {
            Message* mine = m_discarding ? nullptr : Current(*s.question);
            if (!mine) {
                // A late answer to a message of an earlier step: it settles that one.
                const auto asked = m_askedBy.find(*s.question);
                Show(m_report->late, frame, s.reply, sequence, asked == m_askedBy.end() ? std::string() : asked->second);
                return;
            }
            Settled(*mine, s, frame.timeNs);
            if (s.also)
                if (Message* cancel = Current(*s.also))
                    Settled(*cancel, s, frame.timeNs);
            Show(m_report->answers, frame, s.reply, sequence);
            return;
        }
        if (m_discarding) {
            if (m_report->discarded.Full())
                m_report->discarded.Count(Stands(frame));
            else
                Show(m_report->discarded, frame, s.reply, sequence);
            return;
        }
        // Counts for nothing: bytes that are no answer at all are shown with the answers; an
        // answer that belongs to no message of this step (another number, a socket no ACK of
        // this step named) is shown as ignored.
        HeardList& list = m_report->answers.Full() && m_report->ignored.Full() ? m_report->ignored : m_report->answers;
        if (list.Full()) {
            list.Count(Stands(frame));
            return;
        }
        const bool noAnswer = s.reply.kind == ReplyKind::NotAReply && !sequence;
        Show(noAnswer || !Asked() ? m_report->answers : m_report->ignored, frame, s.reply, sequence);
    }

    void Show(HeardList& list, const LineFrame& frame, const Reply& r, std::optional<std::uint32_t> sequence,
              std::string of = {})
    {
        if (list.Full())
            list.Count(Stands(frame));
        else
            AddShown(list, frame, {ShortHex(frame.bytes()), KindName(r.kind), r.meaning, sequence, std::move(of)});
    }

    // How many bytes of the line a record stands for: a long run of unknown bytes shows its
    // first ones and counts the rest.
    static std::size_t Stands(const LineFrame& frame) { return frame.size + static_cast<std::size_t>(frame.skipped); }

    // A shown record's counted bytes are bytes not shown.
    static void AddShown(HeardList& list, const LineFrame& frame, Heard h)
    {
        list.Add(std::move(h));
        list.CountBytes(static_cast<std::size_t>(frame.skipped));
    }

    // A control ERROR 0F yy for the message numbered `m.sequence`. 0F 01 to a message sent
    // once: either the network made a copy of the message, which the camera refused after
    // carrying out the first (its ACK or completion comes then), or the camera's count and
    // ours differ (nothing else of that number comes); only then does a RESET set the count
    // back, and the message goes once more with the next number. 0F 01 to a message sent
    // again: the camera refused the repeat, and the answers to the first sending judge it.
    // Any other control error fails it.
    void OnControlError(const NumberedMessage& m, std::uint8_t code, std::int64_t timeNs)
    {
        const auto q = std::find_if(m_messages.begin(), m_messages.end(), [&](const Message& q) {
            return !q.done && q.sent && q.sent->sequence == m.sequence;
        });
        HeardList& list = q == m_messages.end() && Asked() ? m_report->ignored : m_report->answers;
        Show(list, m.payload, "control error", visca_ip::ControlErrorText(code), m.sequence);
        if (q == m_messages.end())
            return;
        q->heard = true;
        const std::string seq = "seq " + std::to_string(m.sequence);
        if (code == visca_ip::kSequenceAbnormal && q->repeated) {
            m_report->events.push_back(seq + ": the camera refused the repeat (0F 01: a number it has had); "
                                             "the answers to the first sending judge the step");
            return;
        }
        if (code == visca_ip::kSequenceAbnormal && q->answered) {
            m_report->events.push_back(seq + ": the 0F 01 answered a copy of it the network made, ignored");
            return;
        }
        if (code == visca_ip::kSequenceAbnormal && !q->reset) {
            if (!q->sequenceError)
                q->sequenceError = Clock::now();
            return;
        }
        Fail(*q, timeNs);
    }

    // A 0F 01 to a message sent once and nothing else of its number within the resend wait:
    // a RESET sets the camera's count back, and the message goes once more, numbered anew.
    void ResetAndSendAgain(Message& q)
    {
        const std::string seq = "seq " + std::to_string(q.sent->sequence);
        q.sequenceError.reset();
        q.reset = true;
        if (!m_numbered->Reset(kResetWaitMs)) {
            // The camera no longer answers: the message stays without its answer.
            m_report->events.push_back(seq + ": 0F 01, RESET: no answer within " + std::to_string(kResetWaitMs) + " ms");
            return;
        }
        m_comm.SetOutput(q.sent->payload);
        std::vector<NumberedMessage> sent = m_numbered->TakeSent();
        if (sent.empty()) {
            Fail(q, SinceStart(Clock::now()));
            return;
        }
        m_report->events.push_back(seq + ": 0F 01 and nothing else of that number within " + std::to_string(kResendWaitMs)
                                   + " ms: RESET, sent again as seq " + std::to_string(sent.front().sequence));
        q.sent = std::move(sent.front());
        m_open.Renumber(q.id, q.sent->sequence);
        q.sentAt = Clock::now();
        q.heard = q.answered = q.repeated = false;
        q.resends = 0;
    }

    void Fail(Message& q, std::int64_t timeNs)
    {
        m_open.Close(q.id);
        q.done = true;
        m_failed = true;
        m_finalNs = timeNs;
    }

    CMSComm& m_comm;
    NumberedLine* m_numbered;
    Clock::time_point m_start;
    int m_retries;
    std::int64_t m_replyNs;
    std::FILE* m_out;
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

std::string Seq(const Heard& h)
{
    return h.sequence ? " (seq " + std::to_string(*h.sequence) + ")" : std::string();
}

std::string HeardText(const HeardList& heard)
{
    std::string text;
    for (const Heard& h : heard.Shown()) {
        if (!text.empty())
            text += "; ";
        text += h.bytes + " " + h.meaning + Seq(h) + (h.of.empty() ? "" : " for " + h.of);
    }
    if (heard.More())
        text += "; and " + std::to_string(heard.More()) + " more records (" + std::to_string(heard.MoreBytes()) + " bytes)";
    else if (heard.MoreBytes())
        text += "; and " + std::to_string(heard.MoreBytes()) + " more bytes";
    return text;
}

std::string Millis(std::int64_t ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
    return text;
}

std::string TextLine(const Step& step, const StepReport& r, const RunOptions& options)
{
    char head[64];
    std::snprintf(head, sizeof head, "%9.4f s  ", static_cast<double>(r.startNs) / 1e9);
    std::string line = head;
    std::string name = step.name;
    if (name.size() < 16)
        name.resize(16, ' ');
    std::string sent = FramesText(step);
    if (sent.size() < 26)
        sent.resize(26, ' ');
    line += name + "  " + sent + "  ";
    if (!r.discarded.Empty())
        line += "discarded: " + HeardText(r.discarded) + " | ";
    if (!r.answers.Empty())
        line += HeardText(r.answers) + "  ";
    if (!r.ignored.Empty())
        line += "ignored: " + HeardText(r.ignored) + "  ";
    if (!r.late.Empty())
        line += "late: " + HeardText(r.late) + "  ";
    for (const std::string& e : r.events)
        line += "(" + e + ")  ";
    if (r.onTheWayOut)
        line += "(on the way out)  ";
    switch (r.outcome) {
    case Outcome::CarriedOut: line += "[carried out in " + Millis(r.roundTripNs.value_or(0)) + "]"; break;
    case Outcome::NoAnswerExpected: line += "[no answer expected]"; break;
    case Outcome::DeviceError: line += "[ERROR in " + Millis(r.roundTripNs.value_or(0)) + "]"; break;
    case Outcome::NoAnswer:
        line += "[NO ANSWER within " + std::to_string(options.replyTimeoutMs) + " ms]";
        break;
    case Outcome::Waited: line += "[waited " + std::to_string(step.waitMs) + " ms]"; break;
    case Outcome::LineLost: line += "[LINE LOST: " + r.problem + "]"; break;
    case Outcome::NotSent: line += "[NOT SENT: " + r.problem + "]"; break;
    case Outcome::Interrupted: line += "[INTERRUPTED]"; break;
    }
    return line;
}

void AppendHeardJson(std::string& out, const char* key, const HeardList& heard)
{
    out += ",\"";
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < heard.Shown().size(); ++i) {
        const Heard& h = heard.Shown()[i];
        out += i ? ",{" : "{";
        out += "\"bytes\":" + decode::JsonString(h.bytes);
        out += ",\"kind\":" + decode::JsonString(h.kind);
        out += ",\"meaning\":" + decode::JsonString(h.meaning);
        if (h.sequence)
            out += ",\"sequence\":" + std::to_string(*h.sequence);
        if (!h.of.empty())
            out += ",\"step\":" + decode::JsonString(h.of);
        out += '}';
    }
    out += ']';
    if (heard.More() || heard.MoreBytes())
        out += ",\"" + std::string(key) + "_more\":{\"records\":" + std::to_string(heard.More())
            + ",\"bytes\":" + std::to_string(heard.MoreBytes()) + "}";
}

std::string JsonLine(const Step& step, const StepReport& r)
{
    char number[48];
    std::string out = "{\"time_s\":";
    std::snprintf(number, sizeof number, "%.6f", static_cast<double>(r.startNs) / 1e9);
    out += number;
    out += ",\"step\":" + decode::JsonString(step.name);
    out += ",\"sent\":[";
    for (std::size_t i = 0; i < step.frames.size(); ++i)
        out += (i ? "," : "") + decode::JsonString(step.frames[i]);
    out += "]";
    AppendHeardJson(out, "answers", r.answers);
    if (!r.discarded.Empty())
        AppendHeardJson(out, "discarded", r.discarded);
    if (!r.ignored.Empty())
        AppendHeardJson(out, "ignored", r.ignored);
    if (!r.late.Empty())
        AppendHeardJson(out, "late", r.late);
    if (!r.events.empty()) {
        out += ",\"line_events\":[";
        for (std::size_t i = 0; i < r.events.size(); ++i)
            out += (i ? "," : "") + decode::JsonString(r.events[i]);
        out += "]";
    }
    if (r.onTheWayOut)
        out += ",\"on_the_way_out\":true";
    out += ",\"result\":" + decode::JsonString(OutcomeName(r.outcome));
    out += ",\"round_trip_ms\":";
    if (r.roundTripNs) {
        std::snprintf(number, sizeof number, "%.3f", static_cast<double>(*r.roundTripNs) / 1e6);
        out += number;
    } else {
        out += "null";
    }
    if (r.outcome == Outcome::LineLost || r.outcome == Outcome::NotSent)
        out += ",\"problem\":" + decode::JsonString(r.problem);
    out += '}';
    return out;
}

void RunStep(const Step& step, CMSComm& comm, Listener& listener, const RunOptions& options, Clock::time_point start,
             StepReport& r)
{
    const auto begin = Clock::now();
    r.startNs = NsSince(start, begin);
    listener.BeginStep(r, step.name);
    if (step.waitMs >= 0) {
        r.outcome = listener.Read(begin + std::chrono::milliseconds(step.waitMs), true) == Cut::No ? Outcome::Waited
                                                                                                  : Outcome::Interrupted;
        return;
    }
    std::vector<LineFrame> questions;
    for (const HexCommandText& text : step.frames)
        for (const LineFrame& record : RecordsOf(text))
            if (decode::IsQuestion(record))
                questions.push_back(record);
    const auto sent = Clock::now();
    if (step.frames.size() == 2)
        SendHexCommandPair(comm, step.frames[0], step.frames[1]);
    else if (step.frames.size() == 1)
        SendHexCommand(comm, step.frames[0]);
    listener.Sent(questions);
    if (!listener.Asked()) {
        r.outcome = Outcome::NoAnswerExpected;
        return;
    }
    // The reply time counts from the step's last frame.
    const Cut cut = listener.Read(Clock::now() + std::chrono::milliseconds(options.replyTimeoutMs), false);
    listener.EndStep();
    r.outcome = listener.Failed() ? Outcome::DeviceError
        : listener.Answered()     ? Outcome::CarriedOut
        : cut == Cut::No          ? Outcome::NoAnswer
                                  : Outcome::Interrupted;
    if (const auto finalNs = listener.FinalAnswerNs(); finalNs && (r.outcome == Outcome::CarriedOut || r.outcome == Outcome::DeviceError))
        r.roundTripNs = *finalNs - NsSince(start, sent);
}

// Runs one step and prints its line; false when the line could not be written.
bool RunAndPrint(const Step& step, CMSComm& comm, Listener& listener, const RunOptions& options, Clock::time_point start,
                 std::FILE* out, StepReport& r)
{
    try {
        RunStep(step, comm, listener, options, start, r);
    } catch (const SerialError& e) {
        r.outcome = e.Problem().fault == SerialFault::NotViscaMessages ? Outcome::NotSent : Outcome::LineLost;
        r.problem = e.what();
    }
    if (!out)
        return false;
    const std::string line = (options.json ? JsonLine(step, r) : TextLine(step, r, options)) + "\n";
    return std::fputs(line.c_str(), out) >= 0 && std::fflush(out) == 0;
}

} // namespace

int RunSteps(const std::vector<Step>& steps, CMSComm& comm, const RunOptions& options, std::FILE* out)
{
    const auto start = Clock::now();
    if (NumberedLine* numbered = comm.GetNumberedLine())
        numbered->SetQuietTime(options.paceMs);
    Listener listener(comm, start, options, out);
    unsigned moving = kNoMotion;
    int status = kCarriedOut;
    bool printed = true;
    for (const Step& step : steps) {
        if (PendingSignal())
            break;
        StepReport r;
        printed = RunAndPrint(step, comm, listener, options, start, out, r);
        // A motion is going once its frame went out, and ended only by a stop the camera
        // carried out (or that no answer is expected of): a refused stop leaves it going.
        if (r.outcome != Outcome::NotSent)
            moving |= step.starts;
        if (r.outcome == Outcome::CarriedOut || r.outcome == Outcome::NoAnswerExpected)
            moving &= ~step.stops;
        switch (r.outcome) {
        case Outcome::LineLost:
            std::fprintf(stderr, "brenlo-send: the line was lost: %s\n", r.problem.c_str());
            status = kLineFailed;
            break;
        case Outcome::NotSent:
            std::fprintf(stderr, "brenlo-send: %s: %s\n", step.name.c_str(), r.problem.c_str());
            status = kLineFailed;
            break;
        case Outcome::DeviceError: status = kDeviceError; break;
        case Outcome::NoAnswer: status = kNoAnswer; break;
        default: break;
        }
        if (!printed) {
            std::fprintf(stderr, "brenlo-send: the output cannot be written: %s\n", std::strerror(errno));
            status = kOutputFailed;
        } else if (r.outcome == Outcome::Interrupted && !PendingSignal()) {
            std::fprintf(stderr, "brenlo-send: the output cannot be written: its reader has gone\n");
            status = kOutputFailed;
        }
        if (status != kCarriedOut)
            break;
    }
    if (const int sig = PendingSignal())
        status = 128 + sig;
    if (status == kCarriedOut || moving == kNoMotion)
        return status;
    // Ending early with the head moving: the stop of every motion set going and not ended
    // goes out first, and waits for its answer as a step does. A signal that comes now ends
    // the program at once.
    listener.WatchEnds(false);
    for (const Step& stop : StopSteps(moving, options.protocol)) {
        StepReport r;
        r.onTheWayOut = true;
        const bool shown = RunAndPrint(stop, comm, listener, options, start, printed ? out : nullptr, r);
        printed = printed && shown;
    }
    return status;
}

} // namespace send
