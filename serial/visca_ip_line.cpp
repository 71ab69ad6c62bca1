#include "visca_ip_line.h"

#include "visca_ip_codec.h"

#include <algorithm>

namespace {

// What is kept for a caller that does not take it: a far end that floods the line cannot
// make the store grow without end. The oldest go first. A payload is kept up to 64 bytes
// (a VISCA message has 16 at the most): enough to show what a stray datagram began with.
constexpr std::size_t kMaxKept = 4096;
constexpr std::size_t kMaxKeptPayload = 64;

} // namespace

SerialProblem ViscaIpLine::Greet(const QDeadlineTimer& deadline)
{
    m_sequence = 1;
    m_received.clear();
    m_sent.clear();
    m_lastHeard.reset();
    bool unreachable = false;
    if (AwaitResetAck(deadline, unreachable))
        return {};
    if (unreachable)
        return {SerialFault::ConnectionRefused, Address().value, {}, 0, {}};
    return {SerialFault::NoAnswer, Address().value, {}, kOpenTimeoutMs / 1000, {}};
}

bool ViscaIpLine::AwaitResetAck(const QDeadlineTimer& deadline, bool& unreachable)
{
    m_resetAnswered = false;
    const std::uint8_t reset[] = {visca_ip::kReset};
    // Every RESET of one wait goes with the same number: it is the same request.
    const auto datagram = visca_ip::MakeDatagram(visca_ip::kControl, m_sequence++, reset);
    for (;;) {
        if (!AwaitQuiet()) {
            unreachable = true;
            return false;
        }
        Send(datagram);
        const QDeadlineTimer again(std::min<qint64>(kResendWaitMs, deadline.remainingTime()));
        while (!m_resetAnswered && !again.hasExpired()) {
            if (!Pump(static_cast<int>(again.remainingTime()))) {
                unreachable = true;
                return false;
            }
        }
        if (m_resetAnswered)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

bool ViscaIpLine::Reset(int waitMs)
{
    bool unreachable = false;
    if (AwaitResetAck(QDeadlineTimer(waitMs), unreachable))
        return true;
    if (unreachable)
        Lose();
    return false;
}

bool ViscaIpLine::AwaitQuiet()
{
    using Clock = std::chrono::steady_clock;
    if (m_quietMs <= 0)
        return true;
    const auto giveUp = Clock::now() + std::chrono::milliseconds(kResendWaitMs);
    for (;;) {
        if (!Pump(0))
            return false;
        if (!m_lastHeard)
            return true;
        const auto until = std::min(*m_lastHeard + std::chrono::milliseconds(m_quietMs), giveUp);
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
        if (left <= 0)
            return true;
        // Rounded up: a wait of 0 ms would not wait at all.
        if (!Pump(static_cast<int>((left + 999) / 1000)))
            return false;
    }
}

void ViscaIpLine::Write(const CommandFrame& frame)
{
    if (!AwaitQuiet())
        Lose();
    UdpLine::Write(frame);
}

void ViscaIpLine::Received(std::span<const std::uint8_t> datagram)
{
    m_lastHeard = std::chrono::steady_clock::now();
    const auto header = visca_ip::ReadHeader(datagram);
    if (!header)
        return;
    const auto payload = datagram.subspan(visca_ip::kHeaderSize);
    if (visca_ip::IsResetAck(header->payloadType, payload)) {
        m_resetAnswered = true;
        return;
    }
    // An input handler (the dialog's line log) gets the reply payloads, as TakeInput would.
    if (header->payloadType == visca_ip::kReply && HandOn(payload))
        return;
    if (!KeepsInput())
        return;
    if (m_received.size() >= kMaxKept)
        m_received.pop_front();
    const auto kept = payload.first(std::min(payload.size(), kMaxKeptPayload));
    m_received.push_back({header->payloadType, header->sequence, {kept.begin(), kept.end()}});
}

std::vector<UdpLine::Datagram> ViscaIpLine::Encode(const CommandFrame& frame)
{
    const auto messages = visca_ip::SplitViscaMessages(frame);
    if (!messages)
        throw SerialError({SerialFault::NotViscaMessages, Address().value, {}, 0, {}});
    std::vector<Datagram> datagrams;
    for (const auto& m : *messages) {
        const std::uint16_t type = visca_ip::PayloadTypeFor(m);
        if (KeepsInput() && m_sent.size() < kMaxKept)
            m_sent.push_back({type, m_sequence, {m.begin(), m.end()}});
        datagrams.push_back(visca_ip::MakeDatagram(type, m_sequence++, m));
    }
    return datagrams;
}

std::vector<NumberedMessage> ViscaIpLine::TakeSent()
{
    std::vector<NumberedMessage> sent;
    sent.swap(m_sent);
    return sent;
}

void ViscaIpLine::Resend(const NumberedMessage& message)
{
    if (!AwaitQuiet())
        Lose();
    Send(visca_ip::MakeDatagram(message.payloadType, message.sequence, message.payload));
}

std::vector<NumberedMessage> ViscaIpLine::TakeReceived(int waitMs)
{
    const bool there = AwaitKept(KeepsInput(), waitMs, [this] { return m_received.empty(); }, [this](int ms) { return Pump(ms); });
    if (m_received.empty() && !there)
        Lose();
    std::vector<NumberedMessage> taken(std::make_move_iterator(m_received.begin()), std::make_move_iterator(m_received.end()));
    m_received.clear();
    return taken;
}

CommandFrame ViscaIpLine::TakeInput(int waitMs)
{
    CommandFrame payloads;
    for (const NumberedMessage& m : TakeReceived(waitMs))
        if (m.payloadType == visca_ip::kReply)
            payloads.insert(payloads.end(), m.payload.begin(), m.payload.end());
    return payloads;
}
