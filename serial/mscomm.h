#pragma once
// CMSComm: the program's one serial port, offered as the property operations the dialog uses
// (CommPort, Settings, buffer sizes, PortOpen, OutBufferCount, Output). A QSerialPort does
// the work. The line is transmit-only: the port is opened for writing, nothing is ever read.
//
// Port n is the device that DeviceForPort (port_mapping.h) maps it to, read from the settings
// file at every open, so an edited mapping takes effect at the next connect.
//
// All operations run on the calling thread and need no running event loop: Output hands its
// bytes to the operating system before it returns. As for any Qt I/O object, a
// QCoreApplication (the program's QApplication) must exist while the port is open.

#include "hex_command.h"
#include "serial_error.h"

#include <memory>
#include <string>

class QSerialPort;
struct LineSettings;

class CMSComm {
public:
    CMSComm();
    ~CMSComm(); // closes the port
    CMSComm(const CMSComm&) = delete;
    CMSComm& operator=(const CMSComm&) = delete;

    // The port the next open uses, 1 to 255 (1 at start). Changing it while open does not
    // move the open port. Throws SerialError for a number outside that range.
    void SetCommPort(short port);
    short GetCommPort() const;

    // "baud,parity,data,stop", e.g. "9600,n,8,1" (the default). Used from the next open, and
    // applied at once when the port is open. Throws SerialError, with every setting kept as
    // it was, for a text it cannot accept or settings the open device refuses.
    void SetSettings(const std::string& text);
    std::string GetSettings() const;

    // Accepted and ignored. The port has no receive path, and transmit buffering is the
    // operating system's, so none of these changes what is sent.
    void SetInBufferSize(short bytes);
    void SetOutBufferSize(short bytes);
    void SetInputLen(short count);
    void SetInputMode(long mode);
    void SetRThreshold(short count);

    // true: opens the mapped device exclusively with the current settings and no flow control;
    // nothing happens when already open. A failed open returns normally with GetPortOpen()
    // false and its reason in GetOpenError(). false: closes the port (nothing when closed).
    // Exclusive means: no program can open the device while we hold it, and a program that
    // holds it with a lock file or an exclusive terminal open keeps us out. On POSIX a program
    // that opened the device earlier without either cannot be detected.
    void SetPortOpen(bool open);
    bool GetPortOpen() const;

    // Why the last open failed, as data (fault None after a successful open), and in English,
    // e.g. "/dev/ttyS2: no such device" (empty after a successful open).
    const SerialProblem& GetOpenProblem() const;
    std::string GetOpenError() const;
    // The device the last open tried, e.g. "/dev/ttyUSB0".
    std::string GetDevice() const;

    // 0 discards whatever still waits in the transmit buffer; nothing happens on a closed
    // port. Throws SerialError for any other count: the count can only be cleared.
    void SetOutBufferCount(short count);

    // Hands exactly these bytes, in order, to the operating system before returning; it does
    // not wait for them to leave the wire. An empty frame writes nothing. Throws SerialError
    // when the port is closed, or when the system refuses the bytes or does not take them
    // within half a second (the adapter was pulled or is stuck); the port stays open so that
    // it can be closed and opened again.
    void SetOutput(const CommandFrame& frame);

    // Where the [ports] mapping is read; ".//system.ini" in the working directory by default.
    void SetSettingsFile(std::string path);

private:
    bool ApplyLineSettings(const LineSettings& settings);

    std::unique_ptr<QSerialPort> m_port;
    short m_commPort = 1;
    std::string m_settings = "9600,n,8,1";
    std::string m_settingsFile = ".//system.ini";
    std::string m_device;
    SerialProblem m_openProblem;
};
