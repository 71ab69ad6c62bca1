#include "rfc2217_line.h"

#include <QByteArray>
#include <QScopeGuard>

#include <algorithm>

namespace {

bool Awaiting(const std::array<std::optional<telnet::Bytes>, rfc2217::kSetControl + 1>& awaited)
{
    return std::any_of(awaited.begin(), awaited.end(), [](const auto& a) { return a.has_value(); });
}

} // namespace

Rfc2217Line::Rfc2217Line(LineAddress address, bool keepInput)
    : TcpLine(std::move(address), keepInput)
    , m_options{telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPort}
{
}

SerialProblem Rfc2217Line::Greet(const LineSettings& settings, const QDeadlineTimer& deadline)
{
    m_reader = {};
    m_options = telnet::Options{telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPort};
    m_awaited = {};
    m_greeting = true;
    m_greetingText.clear();
    const auto greeted = qScopeGuard([this] { m_greeting = false; });
    // Binary both ways, so that no byte of a frame is taken for a line end.
    telnet::Bytes hello;
    m_options.Offer(telnet::kComPort, hello);
    m_options.Offer(telnet::kBinary, hello);
    m_options.Ask(telnet::kBinary, hello);
    Answer(hello);

    const SerialProblem refused{SerialFault::SettingsRefused, Address().value, {}, 0, {}};
    while (!m_options.Ours(telnet::kComPort)) {
        if (m_options.OfferRefused(telnet::kComPort) || deadline.hasExpired())
            return refused;
        if (!Pump(static_cast<int>(deadline.remainingTime())))
            return ClosedWhileGreeting();
    }
    return RequestSettings(settings, deadline);
}

SerialProblem Rfc2217Line::RequestSettings(const LineSettings& settings, const QDeadlineTimer& deadline)
{
    telnet::Bytes wire;
    m_awaited = {};
    m_confirmedOtherValue = false;
    for (const telnet::Bytes& request : rfc2217::SettingsRequests(settings)) {
        telnet::AppendSubnegotiation(telnet::kComPort, request, wire);
        m_awaited[request[0]] = telnet::Bytes(request.begin() + 1, request.end());
    }
    Answer(wire);
    while (Awaiting(m_awaited) && !m_confirmedOtherValue && !deadline.hasExpired()) {
        if (!Pump(static_cast<int>(deadline.remainingTime())))
            return ClosedWhileGreeting();
    }
    if (Awaiting(m_awaited) || m_confirmedOtherValue)
        return {SerialFault::SettingsRefused, Address().value, LineSettingsText(settings), 0, {}};
    m_settings = settings;
    return {};
}

SerialProblem Rfc2217Line::ClosedWhileGreeting() const
{
    std::string detail = "the far end closed the connection";
    if (!m_greetingText.empty())
        detail += ": \"" + m_greetingText + "\"";
    return {SerialFault::CannotOpen, Address().value, detail, 0, {}};
}

void Rfc2217Line::ApplySettings(const LineSettings& settings)
{
    const SerialProblem why = RequestSettings(settings, QDeadlineTimer(kOpenTimeoutMs));
    if (!why.IsSet())
        return;
    // Put back what the line had; the server's answers to that are taken in as they come.
    telnet::Bytes wire;
    for (const telnet::Bytes& request : rfc2217::SettingsRequests(m_settings))
        telnet::AppendSubnegotiation(telnet::kComPort, request, wire);
    m_awaited = {};
    Answer(wire);
    throw SerialError({SerialFault::SettingsNotAccepted, Address().value, LineSettingsText(settings), 0,
                       "the device server did not confirm them"});
}

void Rfc2217Line::Received(std::span<const std::uint8_t> bytes)
{
    telnet::Bytes data;
    std::vector<telnet::Event> events;
    m_reader.Feed(bytes, data, events);
    telnet::Bytes answers;
    for (const telnet::Event& e : events) {
        if (e.verb != telnet::kSb) {
            m_options.OnNegotiation(e.verb, e.option, answers);
            continue;
        }
        // Server replies carry the command plus 100; notifications of line and modem state
        // (106, 107) and anything else are read and dropped.
        if (e.option != telnet::kComPort || e.payload.empty() || e.payload[0] < rfc2217::kServerOffset)
            continue;
        const unsigned command = e.payload[0] - rfc2217::kServerOffset;
        if (command >= m_awaited.size() || !m_awaited[command])
            continue;
        if (!std::equal(e.payload.begin() + 1, e.payload.end(), m_awaited[command]->begin(), m_awaited[command]->end()))
            m_confirmedOtherValue = true;
        m_awaited[command].reset();
    }
    Answer(answers);
    Keep(data);
    // Printable text only, and not much of it: line ends and controls end a message.
    for (const std::uint8_t b : data)
        if (m_greeting && m_greetingText.size() < 80 && b >= 0x20 && b < 0x7F)
            m_greetingText.push_back(static_cast<char>(b));
}

void Rfc2217Line::Encode(const CommandFrame& frame, QByteArray& wire)
{
    telnet::Bytes escaped;
    escaped.reserve(frame.size() + 2);
    telnet::AppendData(frame, escaped);
    wire.append(reinterpret_cast<const char*>(escaped.data()), static_cast<qsizetype>(escaped.size()));
}
