#include "send_run.h"

#include "early_end.h"
#include "frame_decoder.h"
#include "frame_output.h"
#include "numbered_line.h"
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
#include <optional>
#include <string>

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
    Interrupted, // a signal ended the step
};

struct Heard {
    std::string bytes;   // hex text, the first bytes of a long record
    std::string kind;    // "ack", "completion", "control error", "not an answer" ...
    std::string meaning;
    std::optional<std::uint32_t> sequence;  // on a numbered line: the number its datagram carried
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

// A message of a step waiting for its answer.
struct Question {
    LineFrame frame;
    std::optional<NumberedMessage> message;  // on a numbered line: as it went, with its number
    Clock::time_point sentAt;                // when it last went
    std::optional<int> ackSocket;            // the socket its ACK named
    bool heard = false;     // something of the camera's answered it: it arrived, no more resends
    bool repeated = false;  // sent again with its own number
    bool reset = false;     // a sequence error was answered by RESET and a resend already
    int resends = 0;
    bool done = false;
};

// A RESET in the middle of a run waits as long as the open's.
constexpr int kResetWaitMs = 3000;

// Reads the line and cuts what arrives into records with the decoder, or, on a numbered
// line, takes each datagram with its number; judges each against the step's messages.
class Listener {
public:
    Listener(CMSComm& comm, Clock::time_point start, int retries)
        : m_comm(comm), m_numbered(comm.GetNumberedLine()), m_start(start), m_retries(retries)
        , m_decoder([this](const LineFrame& f) { OnRecord(f, std::nullopt); })
    {
    }

    // A new step: the messages of the one before are forgotten, and what is waiting, or
    // left of a cut-off answer, is taken and discarded: it was sent before this step's frames.
    void BeginStep(StepReport& r)
    {
        m_questions.clear();
        m_failed = false;
        m_finalNs.reset();
        m_report = &r;
        if (m_numbered)
            m_numbered->TakeSent();  // what a failed write of the step before left
        m_discarding = true;
        for (int i = 0; i < kMaxDiscardTakes; ++i)
            if (!TakeSome(0))
                break;
        m_decoder.Flush();
        m_discarding = false;
    }

    // Before the step's frames go out on a stream line: a message it asks. The decoder hears
    // it as well, so that it reads the answers by the request or inquiry they follow, as on a
    // line that carries both.
    void Ask(const LineFrame& question)
    {
        if (m_numbered)
            return;
        Question q;
        q.frame = question;
        q.sentAt = Clock::now();
        m_questions.push_back(std::move(q));
        m_decoder.Hear(question.bytes(), SinceStart(Clock::now()));
    }
    // After the step's frames went out on a numbered line: each message with its number.
    void Sent()
    {
        if (!m_numbered)
            return;
        for (NumberedMessage& m : m_numbered->TakeSent())
            AskNumbered(std::move(m));
    }
    bool Answered() const
    {
        return std::all_of(m_questions.begin(), m_questions.end(), [](const Question& q) { return q.done; });
    }
    bool Asked() const { return !m_questions.empty(); }
    bool Failed() const { return m_failed; }
    std::optional<std::int64_t> FinalAnswerNs() const { return m_finalNs; }

    // Reads until every message has its answer or `deadline` passes; with `untilDeadline`
    // reads to the deadline whatever is answered. A message that got no answer goes again,
    // with its own number, after kResendWaitMs, up to `retries` times. False when a signal
    // ended the wait.
    bool Read(Clock::time_point deadline, bool untilDeadline)
    {
        while (untilDeadline || !Answered()) {
            if (m_watchSignals && PendingSignal())
                return false;
            const auto now = Clock::now();
            if (now >= deadline)
                break;
            auto until = std::min(deadline, now + std::chrono::milliseconds(kLookMs));
            if (const auto due = ResendDue(now))
                until = std::min(until, *due);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
            TakeSome(static_cast<int>(std::max<std::int64_t>(left, 0)));
        }
        return true;
    }

    // The time for answers is over: bytes kept are taken as they stand.
    void Flush() { m_decoder.Flush(); }

    // false: a signal no longer ends a wait (the stops on the way out wait for their answers).
    void WatchSignals(bool watch) { m_watchSignals = watch; }

private:
    std::int64_t SinceStart(Clock::time_point t) const { return NsSince(m_start, t); }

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

    void AskNumbered(NumberedMessage m)
    {
        const auto records = RecordsOf(m.payload, SinceStart(Clock::now()));
        if (records.empty() || !decode::IsQuestion(records.front()))
            return;
        Question q;
        q.frame = records.front();
        q.message = std::move(m);
        q.sentAt = Clock::now();
        m_questions.push_back(std::move(q));
    }

    // The soonest a message of this step goes again; sends those that are due.
    std::optional<Clock::time_point> ResendDue(Clock::time_point now)
    {
        if (!m_numbered)
            return std::nullopt;
        std::optional<Clock::time_point> soonest;
        const auto wait = std::chrono::milliseconds(kResendWaitMs);
        for (Question& q : m_questions) {
            if (q.done || q.heard || !q.message || q.resends >= m_retries)
                continue;
            if (now - q.sentAt >= wait) {
                m_numbered->Resend(*q.message);
                ++q.resends;
                q.repeated = true;
                q.sentAt = Clock::now();
                m_report->events.push_back("seq " + std::to_string(q.message->sequence) + " sent again: no answer within "
                                           + std::to_string(kResendWaitMs) + " ms");
            }
            if (q.resends < m_retries)
                soonest = std::min(soonest.value_or(q.sentAt + wait), q.sentAt + wait);
        }
        return soonest;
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
            list.Add({ShortHex(bytes), std::move(kind), std::move(meaning), sequence});
    }

    // What an answer is to `q`, when it is one; records the ACK's socket.
    std::optional<Reply> Accept(Question& q, const LineFrame& frame)
    {
        const Reply r = decode::ReadReply(frame, q.frame.bytes());
        if (!decode::AnswersQuestion(q.frame, r, q.ackSocket, m_numbered != nullptr))
            return std::nullopt;
        if (r.kind == ReplyKind::ViscaAck) {
            q.heard = true;
            return r;
        }
        q.heard = q.done = true;
        m_failed = m_failed || IsFailure(r.kind);
        m_finalNs = frame.timeNs;
        return r;
    }

    void OnRecord(const LineFrame& frame, std::optional<std::uint32_t> sequence)
    {
        if (m_discarding) {
            if (m_report->discarded.Full())
                m_report->discarded.Count(Stands(frame));
            else
                Show(m_report->discarded, frame, decode::ReadReply(frame), sequence);
            return;
        }
        for (Question& q : m_questions) {
            if (q.done || (sequence && (!q.message || q.message->sequence != *sequence)))
                continue;
            if (const auto r = Accept(q, frame)) {
                Show(m_report->answers, frame, *r, sequence);
                return;
            }
        }
        // Counts for nothing: bytes that are no answer at all are shown with the answers; an
        // answer that belongs to no message of this step (another number, a socket no ACK of
        // this step named) is shown as ignored.
        HeardList& list = m_report->answers.Full() && m_report->ignored.Full() ? m_report->ignored : m_report->answers;
        if (list.Full()) {
            list.Count(Stands(frame));
            return;
        }
        const Reply r = decode::ReadReply(frame);
        const bool noAnswer = r.kind == ReplyKind::NotAReply && !sequence;
        Show(noAnswer || !Asked() ? m_report->answers : m_report->ignored, frame, r, sequence);
    }

    void Show(HeardList& list, const LineFrame& frame, const Reply& r, std::optional<std::uint32_t> sequence)
    {
        if (list.Full())
            list.Count(Stands(frame));
        else
            AddShown(list, frame, {ShortHex(frame.bytes()), KindName(r.kind), r.meaning, sequence});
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
    // once: the camera's count and ours differ; a RESET sets it back and the message goes
    // once more, with the next number. 0F 01 to a message sent again: the camera had it
    // already, and the answers that follow judge it. Any other control error fails it.
    void OnControlError(const NumberedMessage& m, std::uint8_t code, std::int64_t timeNs)
    {
        const auto q = std::find_if(m_questions.begin(), m_questions.end(), [&](const Question& q) {
            return !q.done && q.message && q.message->sequence == m.sequence;
        });
        HeardList& list = q == m_questions.end() && Asked() ? m_report->ignored : m_report->answers;
        Show(list, m.payload, "control error", visca_ip::ControlErrorText(code), m.sequence);
        if (q == m_questions.end())
            return;
        q->heard = true;
        if (code == visca_ip::kSequenceAbnormal && q->repeated) {
            m_report->events.push_back("seq " + std::to_string(m.sequence) + ": the camera had it already");
            return;
        }
        if (code == visca_ip::kSequenceAbnormal && !q->reset) {
            q->reset = true;
            if (!m_numbered->Reset(kResetWaitMs)) {
                // The camera no longer answers: the message stays without its answer.
                m_report->events.push_back("RESET: no answer within " + std::to_string(kResetWaitMs) + " ms");
                return;
            }
            m_comm.SetOutput(q->message->payload);
            std::vector<NumberedMessage> sent = m_numbered->TakeSent();
            if (!sent.empty()) {
                m_report->events.push_back("RESET after seq " + std::to_string(m.sequence) + ", sent again as seq "
                                           + std::to_string(sent.front().sequence));
                q->message = std::move(sent.front());
                q->sentAt = Clock::now();
                q->heard = q->repeated = false;
                q->resends = 0;
                q->ackSocket.reset();
                return;
            }
        }
        q->done = true;
        m_failed = true;
        m_finalNs = timeNs;
    }

    CMSComm& m_comm;
    NumberedLine* m_numbered;
    Clock::time_point m_start;
    int m_retries;
    decode::FrameDecoder m_decoder;
    std::deque<Question> m_questions;
    StepReport* m_report = nullptr;
    bool m_discarding = false;
    bool m_watchSignals = true;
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
        text += h.bytes + " " + h.meaning + Seq(h);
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
    listener.BeginStep(r);
    if (step.waitMs >= 0) {
        r.outcome = listener.Read(begin + std::chrono::milliseconds(step.waitMs), true) ? Outcome::Waited : Outcome::Interrupted;
        return;
    }
    for (const HexCommandText& text : step.frames)
        for (const LineFrame& record : RecordsOf(text))
            if (decode::IsQuestion(record))
                listener.Ask(record);
    const auto sent = Clock::now();
    if (step.frames.size() == 2)
        SendHexCommandPair(comm, step.frames[0], step.frames[1]);
    else if (step.frames.size() == 1)
        SendHexCommand(comm, step.frames[0]);
    listener.Sent();
    if (!listener.Asked()) {
        r.outcome = Outcome::NoAnswerExpected;
        return;
    }
    const bool whole = listener.Read(Clock::now() + std::chrono::milliseconds(options.replyTimeoutMs), false);
    if (!listener.Answered())
        listener.Flush();  // a cut-off answer is shown as it stands
    r.outcome = listener.Failed() ? Outcome::DeviceError
        : listener.Answered()     ? Outcome::CarriedOut
        : whole                   ? Outcome::NoAnswer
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
    Listener listener(comm, start, options.retries);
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
    listener.WatchSignals(false);
    for (const Step& stop : StopSteps(moving, options.protocol)) {
        StepReport r;
        r.onTheWayOut = true;
        const bool shown = RunAndPrint(stop, comm, listener, options, start, printed ? out : nullptr, r);
        printed = printed && shown;
    }
    return status;
}

} // namespace send
