#pragma once
// A serial device of a Windows machine (COM4, \\.\COM12) through the Win32 communications
// calls: CreateFile for an exclusive open, a DCB for the line settings, COMMTIMEOUTS for the
// bounded writes and reads, WriteFile and ReadFile on a handle without overlapped I/O (Wine
// never completes an overlapped read on a COM port). With an input handler a timer on the
// event loop reads what has arrived, without waiting.

#include "comm_line.h"

#include <memory>
#include <string>

class QTimer;

class Win32Line : public CommLine {
public:
    // `keepInput`: what arrives is read for TakeInput; otherwise it is dropped before every
    // write, so no receive buffer fills up behind our back. An input handler takes precedence
    // over both: what arrives is read every few milliseconds while the event loop runs, and
    // before every write, and handed on. The device is always opened for
    // reading and writing: Wine refuses every settings call on a handle opened for writing only.
    Win32Line(std::string device, bool keepInput);
    ~Win32Line() override;
    Win32Line(const Win32Line&) = delete;
    Win32Line& operator=(const Win32Line&) = delete;

    SerialProblem Open(const LineSettings& settings) override;
    bool IsOpen() const override;
    void Close() override;
    void ApplySettings(const LineSettings& settings) override;
    void Write(const CommandFrame& frame) override;
    void DiscardOutput() override;
    CommandFrame TakeInput(int waitMs) override;
    void Listen(Clock::time_point until) override;

private:
    // The device has gone: the timer stops, and every write says why until Close.
    void MarkLost(unsigned long error);
    [[noreturn]] void ThrowLost(unsigned long error);
    bool SetReadWait(int waitMs);
    // Reads what has arrived into `data`, waiting up to waitMs for the first byte. Returns 0,
    // or the error that says the device has gone.
    unsigned long Read(int waitMs, CommandFrame& data);
    // Hands what has arrived on to the input handler, without waiting. Returns as Read does.
    unsigned long HandOnArrived();
    // The timer's look at the device; a device found gone stops it, and the next write says so.
    void Poll();

    void* m_handle;  // a Win32 HANDLE; INVALID_HANDLE_VALUE while closed
    void* m_hold = nullptr;  // the named object that marks the device as ours while open
    std::string m_device;
    bool m_keepInput;
    bool m_lost = false;
    unsigned long m_lostError = 0;
    int m_readWaitMs = -1;  // the read time-out last set on the device
    LineSettings m_settings;
    std::unique_ptr<QTimer> m_poll;  // made at the first open with an input handler
};
