#include "listen_rfc2217.h"

#include "line_settings.h"

namespace monitor {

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
    bool setting = false;  // a request set a line setting (not only asked for one)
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
        setting = setting || (e.payload[0] >= rfc2217::kSetBaudRate && e.payload[0] <= rfc2217::kSetControl);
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
