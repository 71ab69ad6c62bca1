#include "listen_rfc2217.h"

#include "line_settings.h"

namespace monitor {

namespace {

// A request that sets part of what the settings text shows (not one that asks for a value,
// nor one that sets break, DTR or RTS).
bool SetsTheLine(std::span<const std::uint8_t> request)
{
    if (request.size() < 2)
        return false;
    const std::uint8_t command = request[0];
    if (command == rfc2217::kSetBaudRate)
        return request.size() >= 5 && (request[1] | request[2] | request[3] | request[4]) != 0;
    if (command == rfc2217::kSetControl)
        return request[1] >= 1 && request[1] <= 3;
    return command >= rfc2217::kSetDataSize && command <= rfc2217::kSetStopSize && request[1] != 0;
}

} // namespace

std::string ComPortSettingsText(const rfc2217::ComPortState& state)
{
    const auto settings = rfc2217::SettingsOf(state);
    if (!settings)
        return {};
    std::string text = LineSettingsShortText(*settings);
    if (state.control == 2)
        text += " XON/XOFF";
    else if (state.control == 3)
        text += " RTS/CTS";
    return text;
}

Rfc2217FarEnd::Result Rfc2217FarEnd::Feed(std::span<const std::uint8_t> bytes)
{
    Result r;
    std::vector<telnet::Event> events;
    m_reader.Feed(bytes, r.data, events);
    bool setting = false;
    for (const telnet::Event& e : events) {
        if (e.verb != telnet::kSb) {
            m_options.OnNegotiation(e.verb, e.option, r.answers);
            continue;
        }
        // Requests carry a command below 100; anything else a client sends is dropped.
        if (e.option != telnet::kComPort || e.payload.empty() || e.payload[0] >= rfc2217::kServerOffset)
            continue;
        if (const auto reply = rfc2217::AnswerRequest(e.payload, m_state))
            telnet::AppendSubnegotiation(telnet::kComPort, *reply, r.answers);
        setting = setting || SetsTheLine(e.payload);
    }
    // The settings are shown once a sender sets the line, and again at each change; the
    // ones in force from the start are not news.
    const std::string now = ComPortSettingsText(m_state);
    if (setting && !now.empty() && now != m_shown) {
        m_shown = now;
        r.settingsChanged = now;
    }
    return r;
}

} // namespace monitor
