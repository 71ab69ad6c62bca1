#include "telnet_codec.h"

#include <algorithm>

namespace telnet {

void AppendData(std::span<const std::uint8_t> data, Bytes& out)
{
    for (const std::uint8_t b : data) {
        out.push_back(b);
        if (b == kIac)
            out.push_back(kIac);
    }
}

void AppendCommand(std::uint8_t verb, std::uint8_t option, Bytes& out)
{
    out.insert(out.end(), {kIac, verb, option});
}

void AppendSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> payload, Bytes& out)
{
    out.insert(out.end(), {kIac, kSb, option});
    AppendData(payload, out);
    out.insert(out.end(), {kIac, kSe});
}

void Reader::Feed(std::span<const std::uint8_t> in, Bytes& data, std::vector<Event>& events)
{
    for (const std::uint8_t b : in) {
        switch (m_state) {
        case State::Data:
            if (b == kIac)
                m_state = State::Iac;
            else
                data.push_back(b);
            break;
        case State::Iac:
            if (b == kIac) {
                data.push_back(kIac);
                m_state = State::Data;
            } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
                m_verb = b;
                m_state = State::Option;
            } else if (b == kSb) {
                m_state = State::SbOption;
            } else {
                m_state = State::Data;
            }
            break;
        case State::Option:
            events.push_back({m_verb, b, {}});
            m_state = State::Data;
            break;
        case State::SbOption:
            m_sb = {kSb, b, {}};
            m_state = State::SbData;
            break;
        case State::SbData:
            if (b == kIac)
                m_state = State::SbIac;
            else
                m_sb.payload.push_back(b);
            break;
        case State::SbIac:
            if (b == kIac) {
                m_sb.payload.push_back(kIac);
                m_state = State::SbData;
            } else {
                // IAC SE ends it; any other command inside a subnegotiation ends it as well.
                events.push_back(std::move(m_sb));
                m_sb = {};
                m_state = State::Data;
            }
            break;
        }
    }
}

Options::Options(std::initializer_list<std::uint8_t> accepted)
{
    for (const std::uint8_t o : accepted)
        m_accepted[o] = true;
}

void Options::Offer(std::uint8_t option, Bytes& out)
{
    if (m_us[option] != Side::No)
        return;
    m_us[option] = Side::Asked;
    m_refused[option] = false;
    AppendCommand(kWill, option, out);
}

void Options::Ask(std::uint8_t option, Bytes& out)
{
    if (m_him[option] != Side::No)
        return;
    m_him[option] = Side::Asked;
    AppendCommand(kDo, option, out);
}

void Options::OnNegotiation(std::uint8_t verb, std::uint8_t option, Bytes& out)
{
    Side& us = m_us[option];
    Side& him = m_him[option];
    switch (verb) {
    case kDo:
        if (us == Side::No)
            AppendCommand(m_accepted[option] ? kWill : kWont, option, out);
        if (us != Side::No || m_accepted[option])
            us = Side::Yes;
        break;
    case kDont:
        if (us == Side::Yes)
            AppendCommand(kWont, option, out);
        else if (us == Side::Asked)
            m_refused[option] = true;
        us = Side::No;
        break;
    case kWill:
        if (him == Side::No)
            AppendCommand(m_accepted[option] ? kDo : kDont, option, out);
        if (him != Side::No || m_accepted[option])
            him = Side::Yes;
        break;
    case kWont:
        if (him == Side::Yes)
            AppendCommand(kDont, option, out);
        him = Side::No;
        break;
    default:
        break;
    }
}

} // namespace telnet

namespace rfc2217 {

namespace {

std::uint8_t ParityValue(char parity)
{
    switch (parity) {
    case 'o': return 2;
    case 'e': return 3;
    case 'm': return 4;
    case 's': return 5;
    default: return 1;
    }
}

std::uint8_t StopSizeValue(int tenths)
{
    return tenths == 20 ? 2 : tenths == 15 ? 3 : 1;
}

} // namespace

std::vector<telnet::Bytes> SettingsRequests(const LineSettings& s)
{
    const auto baud = static_cast<std::uint32_t>(s.baud);
    return {
        {kSetBaudRate, static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
         static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)},
        {kSetDataSize, static_cast<std::uint8_t>(s.dataBits)},
        {kSetParity, ParityValue(s.parity)},
        {kSetStopSize, StopSizeValue(s.stopTenths)},
        {kSetControl, kNoFlowControl},
    };
}

namespace {

// SET-CONTROL: each question (0, 4, 7, 10, 13) asks for one state, which the values after it
// set; what it answers is the state in force.
std::uint8_t AnswerControl(std::uint8_t value, ComPortState& state)
{
    struct Group {
        std::uint8_t question;
        std::initializer_list<std::uint8_t> sets;
        std::uint8_t ComPortState::*held;
    };
    static const Group kGroups[] = {
        {0, {1, 2, 3, 17, 19}, &ComPortState::control},
        {4, {5, 6}, &ComPortState::breakState},
        {7, {8, 9}, &ComPortState::dtr},
        {10, {11, 12}, &ComPortState::rts},
        {13, {14, 15, 16, 18}, &ComPortState::inbound},
    };
    for (const Group& g : kGroups) {
        if (value == g.question)
            return state.*g.held;
        if (std::find(g.sets.begin(), g.sets.end(), value) != g.sets.end())
            return state.*g.held = value;
    }
    return state.control;
}

} // namespace

ComPortState ServerStartState()
{
    return {9600, 8, 1, 1, kNoFlowControl, 6, 8, 11, 14};
}

std::optional<telnet::Bytes> AnswerRequest(std::span<const std::uint8_t> request, ComPortState& state)
{
    if (request.empty())
        return std::nullopt;
    const std::uint8_t command = request[0];
    telnet::Bytes reply(request.begin(), request.end());
    reply[0] = static_cast<std::uint8_t>(command + kServerOffset);
    // A value the line cannot take is refused as a device server refuses it: the reply
    // carries the value still in force.
    if (command == kSetBaudRate) {
        if (request.size() < 5)
            return std::nullopt;
        const std::uint32_t baud = (std::uint32_t{request[1]} << 24) | (std::uint32_t{request[2]} << 16)
            | (std::uint32_t{request[3]} << 8) | request[4];
        if (baud >= kLowestBaud && baud <= kHighestBaud)
            state.baud = baud;
        reply = {reply[0], static_cast<std::uint8_t>(state.baud >> 24), static_cast<std::uint8_t>(state.baud >> 16),
                 static_cast<std::uint8_t>(state.baud >> 8), static_cast<std::uint8_t>(state.baud)};
        return reply;
    }
    struct Field {
        std::uint8_t* value;
        std::uint8_t lowest, highest;
    };
    const Field field = command == kSetDataSize ? Field{&state.dataSize, 5, 8}
        : command == kSetParity                 ? Field{&state.parity, 1, 5}
        : command == kSetStopSize               ? Field{&state.stopSize, 1, 3}
                                                : Field{nullptr, 0, 0};
    if (!field.value && command != kSetControl)
        return reply;
    if (request.size() < 2)
        return std::nullopt;
    const std::uint8_t value = request[1];
    if (command == kSetControl) {
        reply = {reply[0], AnswerControl(value, state)};
        return reply;
    }
    if (value >= field.lowest && value <= field.highest)
        *field.value = value;
    reply = {reply[0], *field.value};
    return reply;
}

std::optional<LineSettings> SettingsOf(const ComPortState& state)
{
    static constexpr char kParity[] = {'?', 'n', 'o', 'e', 'm', 's'};
    static constexpr int kStopTenths[] = {0, 10, 20, 15};
    if (state.baud < kLowestBaud || state.baud > kHighestBaud || state.dataSize < 5 || state.dataSize > 8 || state.parity < 1
        || state.parity > 5 || state.stopSize < 1 || state.stopSize > 3)
        return std::nullopt;
    return LineSettings{static_cast<int>(state.baud), kParity[state.parity], state.dataSize,
                        kStopTenths[state.stopSize]};
}

} // namespace rfc2217
