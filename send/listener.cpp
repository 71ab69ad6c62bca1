#include "listener.h"

#include "early_end.h"
#include "reply.h"
#include "send_command.h"
#include "visca_ip_codec.h"
#include "visca_message.h"

#include <algorithm>

#if !defined(_WIN32)
#include <poll.h>
#endif

namespace send {

namespace {

using decode::LineFrame;
using decode::Reply;
using decode::ReplyKind;

// The longest a wait for input lasts before the run looks for a signal again.
constexpr int kLookMs = 50;
// Hex text shown of one record at most; longer records show their first bytes and their size.
constexpr std::size_t kMaxShownBytes = 32;
// Takes of waiting input before a step's frames go out: a far end that never stops talking
// cannot hold the step back.
constexpr int kMaxDiscardTakes = 64;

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

// A RESET in the middle of a run waits as long as the open's.
constexpr int kResetWaitMs = 3000;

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

// How many bytes of the line a record stands for: a long run of unknown bytes shows its
// first ones and counts the rest.
std::size_t Stands(const LineFrame& frame) { return frame.size + static_cast<std::size_t>(frame.skipped); }

// A shown record's counted bytes are bytes not shown.
void AddShown(HeardList& list, const LineFrame& frame, Heard h)
{
    list.Add(std::move(h));
    list.CountBytes(static_cast<std::size_t>(frame.skipped));
}

} // namespace

std::int64_t NsSince(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t - start).count();
}

std::vector<LineFrame> RecordsOf(const HexCommandText& text)
{
    CommandFrame bytes;
    HexTextToBytes(text, bytes);
    return RecordsOf(bytes, 0);
}

Listener::Listener(CMSComm& comm, Clock::time_point start, const Options& options, std::FILE* watched)
    : m_comm(comm), m_numbered(comm.GetNumberedLine()), m_start(start), m_retries(options.retries)
    , m_replyNs(std::int64_t{options.replyTimeoutMs} * 1'000'000), m_watched(watched)
    , m_open(decode::OpenQuestions::Options{m_replyNs, decode::OpenQuestions::Options{}.lateNs, m_numbered != nullptr})
    , m_decoder([this](const LineFrame& f) { OnRecord(f, std::nullopt); })
{
}

void Listener::BeginStep(StepReport& r, const std::string& name)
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

void Listener::Sent(const std::vector<LineFrame>& questions)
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
bool Listener::Answered() const
{
    return std::all_of(m_messages.begin(), m_messages.end(), [](const Message& m) { return m.done; });
}

Listener::Cut Listener::Read(Clock::time_point deadline, bool untilDeadline)
{
    while (untilDeadline || !Answered()) {
        if (m_watchEnds && PendingSignal())
            return Cut::Signal;
        if (m_watchEnds && OutputClosed(m_watched))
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

void Listener::EndStep(bool close)
{
    if (!Answered())
        m_decoder.Flush();  // a cut-off answer is shown as it stands
    for (const Message& m : m_messages) {
        if (m.done)
            continue;
        if (close)
            m_open.Close(m.id);
        else
            m_open.Expire(m.id);
    }
}

void Listener::NextAsk()
{
    m_messages.clear();
    m_failed = false;
    m_finalNs.reset();
}


void Listener::AskOne(const LineFrame& question, std::optional<NumberedMessage> sent, Clock::time_point now)
{
    const std::optional<std::uint32_t> sequence = sent ? std::optional(sent->sequence) : std::nullopt;
    const auto id = m_open.Ask(question, sequence, question.timeNs + m_replyNs);
    if (!id)
        return;
    Message m;
    m.id = *id;
    m.asked = m_report->asked.size();
    m_report->asked.push_back({question, {}, false});
    m.inquiry = question.protocol == decode::LineProtocol::Visca && IsViscaInquiry(question.bytes());
    m.sent = std::move(sent);
    m.sentAt = now;
    m_messages.push_back(std::move(m));
    m_askedBy[*id] = m_step;
}

// Takes what has arrived, waiting up to waitMs when nothing has; false when nothing came.
bool Listener::TakeSome(int waitMs)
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

Listener::Message* Listener::Current(decode::OpenQuestions::Id id)
{
    const auto m = std::find_if(m_messages.begin(), m_messages.end(), [&](const Message& m) { return m.id == id; });
    return m == m_messages.end() ? nullptr : &*m;
}

// On a numbered line: the soonest a message of this step is due for something (a resend,
// or the RESET after a sequence error nothing else of its number followed); does what is
// due now.
std::optional<Clock::time_point> Listener::Due(Clock::time_point now)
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
void Listener::SendAgain(Message& m)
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

void Listener::OnMessage(const NumberedMessage& m, std::int64_t timeNs)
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

void Listener::Show(HeardList& list, std::span<const std::uint8_t> bytes, std::string kind, std::string meaning,
          std::optional<std::uint32_t> sequence)
{
    if (list.Full())
        list.Count(bytes.size());
    else
        list.Add({ShortHex(bytes), std::move(kind), std::move(meaning), sequence, {}});
}

// A message of this step settled (in part, by an ACK) by `s`.
void Listener::Settled(Message& m, const decode::OpenQuestions::Settlement& s, const LineFrame& frame)
{
    const std::int64_t timeNs = frame.timeNs;
    m.heard = m.answered = true;
    AskedMessage& asked = m_report->asked[m.asked];
    asked.answers.push_back(frame);
    asked.settled = s.final;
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

void Listener::OnRecord(const LineFrame& frame, std::optional<std::uint32_t> sequence)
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
        Settled(*mine, s, frame);
        if (s.also)
            if (Message* cancel = Current(*s.also))
                Settled(*cancel, s, frame);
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

void Listener::Show(HeardList& list, const LineFrame& frame, const Reply& r, std::optional<std::uint32_t> sequence,
          std::string of)
{
    if (list.Full())
        list.Count(Stands(frame));
    else
        AddShown(list, frame, {ShortHex(frame.bytes()), KindName(r.kind), r.meaning, sequence, std::move(of)});
}

// A control ERROR 0F yy for the message numbered `m.sequence`. 0F 01 to a message sent
// once: either the network made a copy of the message, which the camera refused after
// carrying out the first (its ACK or completion comes then), or the camera's count and
// ours differ (nothing else of that number comes); only then does a RESET set the count
// back, and the message goes once more with the next number. 0F 01 to a message sent
// again: the camera refused the repeat, and the answers to the first sending judge it.
// Any other control error fails it.
void Listener::OnControlError(const NumberedMessage& m, std::uint8_t code, std::int64_t timeNs)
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
void Listener::ResetAndSendAgain(Message& q)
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

void Listener::Fail(Message& q, std::int64_t timeNs)
{
    m_open.Close(q.id);
    q.done = true;
    m_failed = true;
    m_finalNs = timeNs;
}

} // namespace send
