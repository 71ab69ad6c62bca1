#pragma once
// The monitor as an RFC 2217 device server: it answers the sender's Telnet negotiation and
// COM-PORT-OPTION requests as a device server does, starting from 9600 8N1 without flow
// control, and hands on the data bytes. No I/O.

#include "telnet_codec.h"

#include <optional>
#include <span>
#include <string>

namespace monitor {

class Rfc2217FarEnd {
public:
    struct Result {
        telnet::Bytes data;    // the line's bytes, Telnet removed, FF undoubled
        telnet::Bytes answers; // what goes back to the sender
        // "2400 8N1" when the sender's requests changed the line settings.
        std::optional<std::string> settingsChanged;
    };

    // One read from the sender.
    Result Feed(std::span<const std::uint8_t> bytes);

private:
    telnet::Reader m_reader;
    telnet::Options m_options{telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPort};
    rfc2217::ComPortState m_state = rfc2217::ServerStartState();
    std::string m_shown;
};

// "2400 8N1", with the flow control after it when there is any ("9600 8N1 RTS/CTS").
std::string ComPortSettingsText(const rfc2217::ComPortState& state);

} // namespace monitor
