#pragma once
// A serial device of a Windows machine (COM4, \\.\COM12) through the Win32 communications
// calls: CreateFile for an exclusive open, a DCB for the line settings, COMMTIMEOUTS for the
// bounded writes and reads, WriteFile and ReadFile on a handle without overlapped I/O.
// Standard library and Win32 only, so that the command-line programs read devices through it too.

#include "comm_line.h"

#include <string>

class Win32Line : public CommLine {
public:
    // `keepInput`: what arrives is read for TakeInput; with an input handler it goes to the
    // handler before every write; otherwise it is dropped before every write, so no receive
    // buffer fills up behind our back. The device is always opened for reading and writing:
    // Wine refuses every settings call on a handle opened for writing only.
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

    // The name CreateFile is given for `device`: COM4 becomes \\.\COM4 (needed from COM10 on),
    // a name that already starts with a backslash is taken as it is.
    static std::string Win32Name(const std::string& device);

private:
    [[noreturn]] void ThrowLost(unsigned long error);
    // Hands what has arrived to the input handler. The line is read only here, before each
    // write: nothing watches the device between two sends.
    void HandOnWaiting();
    bool SetReadWait(int waitMs);

    void* m_handle;  // a Win32 HANDLE; INVALID_HANDLE_VALUE while closed
    void* m_hold = nullptr;  // the named object that marks the device as ours while open
    std::string m_device;
    bool m_keepInput;
    bool m_lost = false;
    unsigned long m_lostError = 0;
    int m_readWaitMs = -1;  // the read time-out last set on the device
    LineSettings m_settings;
};
