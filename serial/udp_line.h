#pragma once
// udp://HOST:PORT: each frame one datagram (a camera's raw VISCA UDP port). UDP carries no
// line settings; they are accepted and change nothing. A far end that answers "port
// unreachable" makes the send after it raise.

#include "comm_line.h"
#include "kept_input.h"
#include "line_address.h"

#include <QDeadlineTimer>

#include <memory>
#include <span>
#include <vector>

class QUdpSocket;

class UdpLine : public CommLine {
public:
    UdpLine(LineAddress address, bool keepInput);
    ~UdpLine() override;

    SerialProblem Open(const LineSettings& settings) override;
    bool IsOpen() const override { return m_open; }
    void Close() override;
    void ApplySettings(const LineSettings&) override {}
    void Write(const CommandFrame& frame) override;
    void DiscardOutput() override {}
    CommandFrame TakeInput(int waitMs) override;
    void Listen(Clock::time_point until) override;

protected:
    using Datagram = std::vector<std::uint8_t>;

    // What the far end needs before any frame; raw UDP needs nothing.
    virtual SerialProblem Greet(const QDeadlineTimer& deadline);
    // One datagram that arrived; raw UDP keeps it for TakeInput or drops it.
    virtual void Received(std::span<const std::uint8_t> datagram);
    // The datagrams a frame goes out as; raw UDP: the frame itself. May throw SerialError
    // to refuse the frame before anything is sent.
    virtual std::vector<Datagram> Encode(const CommandFrame& frame);

    // Received data for the input handler, or kept for TakeInput when the line keeps its input.
    void Keep(std::span<const std::uint8_t> data)
    {
        if (!HandOn(data))
            m_input.Add(data);
    }
    // Sends one datagram, or throws SerialError.
    void Send(std::span<const std::uint8_t> datagram);
    // Takes in every datagram that has arrived, first waiting up to waitMs for one when none
    // has. False once the far end answered "port unreachable".
    bool Pump(int waitMs);

    const LineAddress& Address() const { return m_address; }
    bool KeepsInput() const { return m_input.Keeps(); }
    // Throws the "port unreachable" SerialError.
    [[noreturn]] void Lose();

private:
    // Takes in the datagrams waiting, up to 256, `took` set when there was one; false once
    // the far end answered "port unreachable".
    bool ReadAvailable(bool* took = nullptr);

    LineAddress m_address;
    std::unique_ptr<QUdpSocket> m_socket;
    bool m_open = false;
    bool m_unreachable = false;
    KeptInput m_input;
};
