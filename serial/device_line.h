#pragma once
// A serial device of this machine (/dev/ttyUSB0, COM4) through Qt SerialPort.

#include "comm_line.h"

#include <memory>
#include <string>

class QSerialPort;

class DeviceLine : public CommLine {
public:
    // `keepInput`: open read-write and keep what arrives for TakeInput; otherwise the device
    // is opened for writing only, so no receive buffer fills up behind our back.
    DeviceLine(std::string device, bool keepInput);
    ~DeviceLine() override;

    SerialProblem Open(const LineSettings& settings) override;
    bool IsOpen() const override;
    void Close() override;
    void ApplySettings(const LineSettings& settings) override;
    void Write(const CommandFrame& frame) override;
    void DiscardOutput() override;
    CommandFrame TakeInput(int waitMs) override;

private:
    bool SetOnPort(const LineSettings& settings);

    std::unique_ptr<QSerialPort> m_port;
    std::string m_device;
    bool m_keepInput;
    LineSettings m_settings;
};
