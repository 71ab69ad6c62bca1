#pragma once
// Telnet as a device server speaks it (RFC 854/855) and its COM-PORT-OPTION (RFC 2217), for
// both ends: the RFC 2217 line and the monitor standing in for a device server. Standard
// library only; the caller moves the bytes.

#include "line_settings.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace telnet {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kIac = 0xFF;
inline constexpr std::uint8_t kDont = 0xFE;
inline constexpr std::uint8_t kDo = 0xFD;
inline constexpr std::uint8_t kWont = 0xFC;
inline constexpr std::uint8_t kWill = 0xFB;
inline constexpr std::uint8_t kSb = 0xFA;
inline constexpr std::uint8_t kSe = 0xF0;

inline constexpr std::uint8_t kBinary = 0;          // bytes pass as they are, CR included
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3; // full duplex
inline constexpr std::uint8_t kComPort = 44;        // RFC 2217

// Appends `data` with every FF doubled: a lone FF would start a command.
void AppendData(std::span<const std::uint8_t> data, Bytes& out);
// IAC verb option.
void AppendCommand(std::uint8_t verb, std::uint8_t option, Bytes& out);
// IAC SB option payload IAC SE, with FF in the payload doubled.
void AppendSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> payload, Bytes& out);

struct Event {
    std::uint8_t verb;   // kWill, kWont, kDo, kDont; kSb for a subnegotiation
    std::uint8_t option;
    Bytes payload;       // kSb: what came between the option and IAC SE, FF undoubled
};

// Splits what arrives into data bytes and commands. A command cut between two reads is put
// together; other two-byte commands (NOP, go-ahead ...) are dropped.
class Reader {
public:
    void Feed(std::span<const std::uint8_t> in, Bytes& data, std::vector<Event>& events);

private:
    enum class State { Data, Iac, Option, SbOption, SbData, SbIac };
    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    Event m_sb{};
};

// One side's part in option negotiation: it agrees to the options it was made with and
// refuses every other, and answers a request only when it changes something, so that two
// sides never answer each other in a loop.
class Options {
public:
    explicit Options(std::initializer_list<std::uint8_t> accepted);

    // Offers to use `option` on our side (WILL) / asks the other side to use it (DO).
    void Offer(std::uint8_t option, Bytes& out);
    void Ask(std::uint8_t option, Bytes& out);
    // The other side's WILL, WONT, DO or DONT; the answer, if any, goes to `out`.
    void OnNegotiation(std::uint8_t verb, std::uint8_t option, Bytes& out);

    bool Ours(std::uint8_t option) const { return m_us[option] == Side::Yes; }
    bool Theirs(std::uint8_t option) const { return m_him[option] == Side::Yes; }
    // The other side answered DONT to our offer.
    bool OfferRefused(std::uint8_t option) const { return m_refused[option]; }

private:
    enum class Side : std::uint8_t { No, Yes, Asked };
    std::array<bool, 256> m_accepted{};
    std::array<Side, 256> m_us{};
    std::array<Side, 256> m_him{};
    std::array<bool, 256> m_refused{};
};

} // namespace telnet

namespace rfc2217 {

// Client commands; a server answers each with the same command plus kServerOffset.
inline constexpr std::uint8_t kSignature = 0;
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kSetControl = 5;
inline constexpr std::uint8_t kServerOffset = 100;

inline constexpr std::uint8_t kNoFlowControl = 1; // kSetControl value

// The requests that give the far end's line `settings` and no flow control: speed, data
// bits, parity, stop bits, flow control, each as a COM-PORT-OPTION subnegotiation payload
// (command, value; the speed as four bytes, most significant first).
std::vector<telnet::Bytes> SettingsRequests(const LineSettings& settings);

// The line as a series of requests has set it. A request's value 0 asks for the current
// value and changes nothing. The SET-CONTROL values are kept by what they control, each as
// the value that sets it.
struct ComPortState {
    std::uint32_t baud = 0;
    std::uint8_t dataSize = 0;
    std::uint8_t parity = 0;   // 1 none, 2 odd, 3 even, 4 mark, 5 space
    std::uint8_t stopSize = 0; // 1 one, 2 two, 3 one and a half
    std::uint8_t control = 0;  // outbound flow control: 1 none, 2 XON/XOFF, 3 RTS/CTS, 17 DCD, 19 DSR
    std::uint8_t breakState = 0; // 5 on, 6 off
    std::uint8_t dtr = 0;        // 8 on, 9 off
    std::uint8_t rts = 0;        // 11 on, 12 off
    std::uint8_t inbound = 0;    // inbound flow control: 14 none, 15 XON/XOFF, 16 RTS/CTS, 18 DTR

    friend bool operator==(const ComPortState&, const ComPortState&) = default;
};

// What a device server has in force before any request: 9600 8N1, no flow control, no
// break, DTR and RTS raised.
ComPortState ServerStartState();

// A server's handling of one request payload: applies a setting command to `state` and
// returns the reply payload (command + 100, the value now in force). A SET-CONTROL question
// (0, 4, 7, 10, 13) is answered with the state it asks for, a value it does not define with
// the outbound flow control in force. Commands other than the settings are answered with
// their own value; a payload too short to read gives nothing.
std::optional<telnet::Bytes> AnswerRequest(std::span<const std::uint8_t> request, ComPortState& state);

// The settings `state` describes, or nothing while part of them is unknown or out of range.
std::optional<LineSettings> SettingsOf(const ComPortState& state);

} // namespace rfc2217
