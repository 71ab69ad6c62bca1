#pragma once
// tcp://HOST:PORT: the frame's bytes as they are, over a TCP connection (a device server in
// raw mode, a camera's raw VISCA port). The far end sets the line itself; settings given
// here are accepted and change nothing.

#include "comm_line.h"
#include "kept_input.h"
#include "line_address.h"

#include <QDeadlineTimer>

#include <memory>
#include <span>

class QTcpSocket;
class QByteArray;

class TcpLine : public CommLine {
public:
    TcpLine(LineAddress address, bool keepInput);
    ~TcpLine() override;

    SerialProblem Open(const LineSettings& settings) override;
    bool IsOpen() const override { return m_open; }
    void Close() override;
    void ApplySettings(const LineSettings&) override {}
    void Write(const CommandFrame& frame) override;
    void DiscardOutput() override {}
    CommandFrame TakeInput(int waitMs) override;
    void Listen(Clock::time_point until) override;

protected:
    // What the far end needs once connected and before any frame; raw TCP needs nothing.
    virtual SerialProblem Greet(const LineSettings& settings, const QDeadlineTimer& deadline);
    // Bytes as they arrive, in order; raw TCP keeps them for TakeInput or drops them.
    virtual void Received(std::span<const std::uint8_t> bytes);
    // The frame as it goes on the wire.
    virtual void Encode(const CommandFrame& frame, QByteArray& wire);

    // For subclasses: received data for the input handler, or kept for TakeInput when the
    // line keeps its input.
    void Keep(std::span<const std::uint8_t> data)
    {
        if (!HandOn(data))
            m_input.Add(data);
    }
    // Hands `wire` to the system within the send time, or throws SerialError.
    void Send(const QByteArray& wire);
    // Queues bytes of our own (protocol answers) without waiting for them to leave.
    void Answer(std::span<const std::uint8_t> bytes);
    // Takes in what has arrived, first waiting up to waitMs for something when nothing has.
    // False once the connection is gone.
    bool Pump(int waitMs);

    const LineAddress& Address() const { return m_address; }

private:
    void ReadAvailable();
    [[noreturn]] void Lose(SerialFault fault, std::string detail = {});

    LineAddress m_address;
    std::unique_ptr<QTcpSocket> m_socket;
    bool m_open = false;
    KeptInput m_input;
    SerialProblem m_lost;
};
