#pragma once
// A serial device of this machine (/dev/ttyUSB0, COM4) through Qt SerialPort.

#include "comm_line.h"

#include <memory>
#include <string>

class QSerialPort;

class DeviceLine : public CommLine {
public:
    // `keepInput`: open read-write and keep what arrives for TakeInput. With an input handler
    // the device is opened read-write too, and read as bytes arrive. Otherwise it is opened
    // for writing only, so no receive buffer fills up behind our back.
    DeviceLine(std::string device, bool keepInput);
    ~DeviceLine() override;

    SerialProblem Open(const LineSettings& settings) override;
    bool IsOpen() const override;  // true after the device went away, until Close
    void Close() override;
    void ApplySettings(const LineSettings& settings) override;
    void Write(const CommandFrame& frame) override;
    void DiscardOutput() override;
    CommandFrame TakeInput(int waitMs) override;
    void Listen(Clock::time_point until) override;

private:
    bool SetOnPort(const LineSettings& settings);
    // Hands what the port holds to the input handler.
    void ReadAvailable();
    // A read failed while the event loop ran: the device went away.
    void LoseWhileReading();

    std::unique_ptr<QSerialPort> m_port;
    std::string m_device;
    bool m_keepInput;
    LineSettings m_settings;
    SerialProblem m_lost;     // why the device went away while it was read; sends then fail so
    bool m_writing = false;   // inside Write, whose own failure says why
};
