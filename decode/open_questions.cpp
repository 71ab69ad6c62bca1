#include "open_questions.h"

#include "visca_message.h"

#include <algorithm>

namespace decode {

namespace {

// What a question asks for, as far as its answers go.
enum class Asks {
    Command,     // 8x 01 ..: an ACK into a socket, then a completion or an error from it
    ClearOne,    // 8x 01 00 01 FF: the interface clear to one camera, a bare completion
    Inquiry,     // 8x 09 ..: an inquiry answer y0 50 .. FF, or an error
    Cancel,      // 8x 2p FF: an error from socket p (cancelled, or no socket)
    AddressSet,  // 88 30 0n FF: the address reply
    ClearAll,    // 88 01 00 01 FF: itself, come back round the chain
    Broadcast,   // another broadcast: only what ReadReply reads as its answer
    Modbus,      // a request to one unit: its echo, data or exception
    PelcoQuery,  // a PELCO-D position query: the answer of its kind from its address
};

Asks AsksFor(const LineFrame& q)
{
    if (q.protocol == LineProtocol::Modbus)
        return Asks::Modbus;
    if (q.protocol == LineProtocol::PelcoD)
        return Asks::PelcoQuery;
    const auto b = q.bytes();
    if (b[0] == kViscaBroadcast) {
        if (b.size() == 4 && b[1] == 0x30)
            return Asks::AddressSet;
        if (b.size() == 5 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x01)
            return Asks::ClearAll;
        return Asks::Broadcast;
    }
    if (IsViscaInquiry(b))
        return Asks::Inquiry;
    if ((b[1] & 0xF0) == 0x20 && b.size() == 3)
        return Asks::Cancel;
    if (b.size() == 5 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x01)
        return Asks::ClearOne;
    return Asks::Command;
}

// The socket a cancel names.
int CancelledSocket(const LineFrame& q) { return q.bytes()[1] & 0x0F; }

} // namespace

OpenQuestions::OpenQuestions() : OpenQuestions(Options{}) {}

OpenQuestions::OpenQuestions(Options options) : m_options(options) {}

std::optional<OpenQuestions::Id> OpenQuestions::Ask(const LineFrame& question, std::optional<std::uint32_t> sequence,
                                                   std::optional<std::int64_t> deadlineNs)
{
    if (!IsQuestion(question))
        return std::nullopt;
    Question q;
    q.id = m_nextId++;
    q.frame = question;
    q.deadlineNs = deadlineNs.value_or(question.timeNs + m_options.replyNs);
    q.sequence = sequence;
    m_open.push_back(std::move(q));
    if (m_open.size() > kMaxOpen)
        m_open.pop_front();
    return m_open.back().id;
}

OpenQuestions::Settlement OpenQuestions::Answer(const LineFrame& answer, std::optional<std::uint32_t> sequence)
{
    const std::int64_t at = answer.timeNs;
    // Whether q may take this answer at all: its number, and its time for late answers.
    const auto mayTake = [&](const Question& q) {
        if (sequence && q.sequence != sequence)
            return false;
        if (!q.expired && at <= q.deadlineNs)
            return true;
        return at - q.deadlineNs <= (q.ackSocket ? kCompletionLateNs : m_options.lateNs);
    };
    // The answer read against q, when it reads as `kind` there (from the camera or unit asked).
    const auto readAs = [&](const Question& q, ReplyKind kind) -> std::optional<Reply> {
        Reply r = ReadReply(answer, q.frame.bytes());
        if (r.kind != kind)
            return std::nullopt;
        return r;
    };
    // The oldest question that `wanted` picks and that takes the answer as `kind`.
    const auto settleFirst = [&](ReplyKind kind, bool final, auto wanted) -> std::optional<Settlement> {
        for (Question& q : m_open) {
            if (!mayTake(q) || !wanted(q))
                continue;
            if (const auto r = readAs(q, kind))
                return Settle(q, *r, answer, final);
        }
        return std::nullopt;
    };
    const auto unsettled = [&](Reply r) {
        Settlement s;
        s.reply = std::move(r);
        return s;
    };

    if (answer.protocol == LineProtocol::Modbus) {
        for (Question& q : m_open) {
            if (!mayTake(q) || AsksFor(q.frame) != Asks::Modbus)
                continue;
            Reply r = ReadReply(answer, q.frame.bytes());
            if (r.kind != ReplyKind::NotAReply)
                return Settle(q, r, answer, true);
        }
        return unsettled(ReadReply(answer));
    }
    if (answer.protocol == LineProtocol::PelcoD) {
        const auto query = [](const Question& q) { return AsksFor(q.frame) == Asks::PelcoQuery; };
        if (auto s = settleFirst(ReplyKind::PelcoDPosition, true, query))
            return *s;
        return unsettled(ReadReply(answer));
    }
    if (answer.protocol != LineProtocol::Visca)
        return unsettled(ReadReply(answer));

    if (answer.bytes()[0] == kViscaBroadcast) {
        for (Question& q : m_open) {
            const Asks asks = AsksFor(q.frame);
            if (!mayTake(q) || (asks != Asks::AddressSet && asks != Asks::ClearAll && asks != Asks::Broadcast))
                continue;
            Reply r = ReadReply(answer, q.frame.bytes());
            if (r.kind != ReplyKind::NotAReply)
                return Settle(q, r, answer, true);
        }
        return unsettled(ReadReply(answer));
    }

    const Reply alone = ReadReply(answer);
    const auto asks = [](Asks kind) { return [kind](const Question& q) { return AsksFor(q.frame) == kind; }; };
    std::optional<Settlement> s;
    switch (alone.kind) {
    case ReplyKind::ViscaAck:
        s = settleFirst(ReplyKind::ViscaAck, false,
                        [](const Question& q) { return !q.ackSocket && AsksFor(q.frame) == Asks::Command; });
        if (s) {
            // The socket is this command's now: a command that held it before and never
            // completed will not complete any more.
            const Id acked = *s->question;
            const int address = ViscaHeaderAddress(Find(acked)->frame.bytes()[0]);
            std::erase_if(m_open, [&](const Question& q) {
                return q.id != acked && q.ackSocket == alone.socket && ViscaHeaderAddress(q.frame.bytes()[0]) == address;
            });
            Get(*s->question)->ackSocket = alone.socket;
        }
        break;
    case ReplyKind::ViscaCompletion:
        s = settleFirst(ReplyKind::ViscaCompletion, true, [&](const Question& q) {
            return AsksFor(q.frame) == Asks::Command && q.ackSocket == alone.socket;
        });
        // On a numbered line the number ties a completion that overtook its ACK.
        if (!s && m_options.numbered && sequence)
            s = settleFirst(ReplyKind::ViscaCompletion, true,
                            [](const Question& q) { return !q.ackSocket && AsksFor(q.frame) == Asks::Command; });
        if (!s && alone.socket == 0)
            s = settleFirst(ReplyKind::ViscaCompletion, true, asks(Asks::ClearOne));
        break;
    case ReplyKind::ViscaError: {
        const auto cancelOf = [&](const Question& q) {
            return AsksFor(q.frame) == Asks::Cancel && CancelledSocket(q.frame) == alone.socket;
        };
        // "No socket" answers a cancel only; "cancelled" ends the command and answers its cancel.
        if (alone.code == 0x05)
            s = settleFirst(ReplyKind::ViscaError, true, cancelOf);
        if (!s)
            s = settleFirst(ReplyKind::ViscaError, true, [&](const Question& q) {
                return AsksFor(q.frame) == Asks::Command && q.ackSocket == alone.socket;
            });
        if (s && alone.code == 0x04)
            if (const auto cancel = settleFirst(ReplyKind::ViscaError, true, cancelOf))
                s->also = cancel->question;
        if (!s)
            s = settleFirst(ReplyKind::ViscaError, true, [](const Question& q) {
                const Asks kind = AsksFor(q.frame);
                return !q.ackSocket && (kind == Asks::Command || kind == Asks::ClearOne || kind == Asks::Inquiry
                                        || kind == Asks::Cancel);
            });
        break;
    }
    case ReplyKind::ViscaInquiryReply:
        s = settleFirst(ReplyKind::ViscaInquiryReply, true, asks(Asks::Inquiry));
        break;
    default: break;
    }
    return s ? *s : unsettled(alone);
}

OpenQuestions::Settlement OpenQuestions::Settle(Question& q, const Reply& reply, const LineFrame& answer, bool final)
{
    Settlement s;
    s.question = q.id;
    s.reply = reply;
    s.final = final;
    s.late = answer.timeNs > q.deadlineNs;
    s.roundTripNs = answer.timeNs - q.frame.timeNs;
    if (final)
        m_open.erase(At(q.id));
    return s;
}

std::vector<OpenQuestions::Id> OpenQuestions::ExpireDue(std::int64_t nowNs)
{
    std::vector<Id> expired;
    for (Question& q : m_open)
        if (!q.expired && nowNs >= q.deadlineNs) {
            q.expired = true;
            expired.push_back(q.id);
        }
    std::erase_if(m_open, [&](const Question& q) {
        return q.expired && nowNs - q.deadlineNs > (q.ackSocket ? kCompletionLateNs : m_options.lateNs);
    });
    return expired;
}

void OpenQuestions::Expire(Id id)
{
    if (Question* q = Get(id))
        q->expired = true;
}

std::optional<std::int64_t> OpenQuestions::NextDeadlineNs() const
{
    std::optional<std::int64_t> soonest;
    for (const Question& q : m_open)
        if (!q.expired)
            soonest = std::min(soonest.value_or(q.deadlineNs), q.deadlineNs);
    return soonest;
}

std::deque<OpenQuestions::Question>::iterator OpenQuestions::At(Id id)
{
    // Ids grow with the place in the list, oldest first.
    return std::lower_bound(m_open.begin(), m_open.end(), id, [](const Question& q, Id i) { return q.id < i; });
}

OpenQuestions::Question* OpenQuestions::Get(Id id)
{
    const auto it = At(id);
    return it != m_open.end() && it->id == id ? &*it : nullptr;
}

const OpenQuestions::Question* OpenQuestions::Find(Id id) const
{
    return const_cast<OpenQuestions*>(this)->Get(id);
}

void OpenQuestions::Renumber(Id id, std::uint32_t sequence)
{
    if (Question* q = Get(id)) {
        q->sequence = sequence;
        q->ackSocket.reset();
    }
}

void OpenQuestions::Close(Id id)
{
    if (Get(id))
        m_open.erase(At(id));
}

void OpenQuestions::Clear()
{
    m_open.clear();
}

} // namespace decode
