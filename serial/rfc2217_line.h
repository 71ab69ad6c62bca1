#pragma once
// rfc2217://HOST:PORT: Telnet with the COM-PORT-OPTION, for device servers that let the
// client set the serial line. At the open and at every settings change the far end is asked
// for the speed, data bits, parity and stop bits, and no flow control, and must confirm them.
// Every FF of a frame goes out doubled; what the server sends (option answers, notifications,
// data) is read and handled as it comes, never passed on as data.

#include "tcp_line.h"
#include "telnet_codec.h"

#include <array>
#include <optional>

class Rfc2217Line : public TcpLine {
public:
    Rfc2217Line(LineAddress address, bool keepInput);

    void ApplySettings(const LineSettings& settings) override;

protected:
    SerialProblem Greet(const LineSettings& settings, const QDeadlineTimer& deadline) override;
    void Received(std::span<const std::uint8_t> bytes) override;
    void Encode(const CommandFrame& frame, QByteArray& wire) override;

private:
    // Asks for `settings` and waits for the server to confirm each; the problem names the
    // first it did not confirm, or that it did not answer before `deadline`.
    SerialProblem RequestSettings(const LineSettings& settings, const QDeadlineTimer& deadline);
    SerialProblem ClosedWhileGreeting() const;

    telnet::Reader m_reader;
    telnet::Options m_options;
    // Per settings command: the reply value we wait for; nothing once it came.
    std::array<std::optional<telnet::Bytes>, rfc2217::kSetControl + 1> m_awaited;
    bool m_confirmedOtherValue = false;
    bool m_greeting = false;
    std::string m_greetingText; // what a server that turns us away says (ser2net: "... in use")
    LineSettings m_settings;
};
