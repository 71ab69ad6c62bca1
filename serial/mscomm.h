#pragma once
// CMSComm: the program's one serial line, offered as the property operations the dialog uses
// (CommPort, Settings, buffer sizes, PortOpen, OutBufferCount, Output). Port n leads to what
// the [ports] mapping names (port_mapping.h), read from the settings file at every open, so an
// edited mapping takes effect at the next connect: a serial device of this machine, or a line
// across the network (line_address.h). The caller never learns which kind it has.
//
// What arrives is discarded unless a caller asks for it: kept for TakeInput (SetReceiveInput),
// or handed on as it comes (SetTap), so a chatty far end never stalls the line.
//
// All operations run on the calling thread and need no running event loop: an open takes at
// most 3 s, and Output hands its bytes to the operating system within half a second or
// raises. As for any Qt I/O object, a QCoreApplication must exist while the line is open.

#include "hex_command.h"
#include "serial_error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class CommLine;
class NumberedLine;

class CMSComm {
public:
    CMSComm();
    ~CMSComm(); // closes the line
    CMSComm(const CMSComm&) = delete;
    CMSComm& operator=(const CMSComm&) = delete;

    // The port the next open uses, 1 to 255 (1 at start). Changing it while open does not
    // move the open line. Throws SerialError for a number outside that range.
    void SetCommPort(short port);
    short GetCommPort() const;

    // "baud,parity,data,stop", e.g. "9600,n,8,1" (the default). Used from the next open, and
    // applied at once when the line is open: to a local device, or by asking the far end of an
    // RFC 2217 line; the other network lines carry no settings and take any valid text.
    // Throws SerialError, with every setting kept as it was, for a text it cannot accept or
    // settings the device or the far end refuses.
    void SetSettings(const std::string& text);
    std::string GetSettings() const;

    // Accepted and ignored. Transmit buffering is the operating system's, and the receive side
    // is SetReceiveInput's, so none of these changes what is sent.
    void SetInBufferSize(short bytes);
    void SetOutBufferSize(short bytes);
    void SetInputLen(short count);
    void SetInputMode(long mode);
    void SetRThreshold(short count);

    // true: opens the mapped line with the current settings and no flow control; nothing
    // happens when already open. A failed open returns normally with GetPortOpen() false and
    // its reason in GetOpenProblem(). false: closes the line (nothing when closed).
    // A local device is opened exclusively: no program can open it while we hold it, and a
    // program that holds it with a lock file or an exclusive terminal open keeps us out. On
    // POSIX a program that opened the device earlier without either cannot be detected.
    void SetPortOpen(bool open);
    bool GetPortOpen() const;

    // Why the last open failed, as data (fault None after a successful open), and in English,
    // e.g. "/dev/ttyS2: no such device", "tcp://10.0.0.5:4001: connection refused" (empty
    // after a successful open).
    const SerialProblem& GetOpenProblem() const;
    std::string GetOpenError() const;
    // What the last open tried, as the mapping (or SetLineAddress) names it, e.g.
    // "/dev/ttyUSB0", "tcp://cam:4001".
    std::string GetDevice() const;

    // 0 discards whatever still waits in the transmit buffer; nothing happens on a closed
    // line. Throws SerialError for any other count: the count can only be cleared.
    void SetOutBufferCount(short count);

    // Hands exactly these bytes, in order, to the operating system before returning; it does
    // not wait for them to reach the far end. An empty frame writes nothing. Throws
    // SerialError when the line is closed, when the system refuses the bytes or does not take
    // them within half a second (the adapter was pulled or is stuck), when the far end closed
    // the connection or answered "port unreachable" (on this send or the next), or when a
    // VISCA-over-IP line is given bytes that are not whole VISCA messages (nothing is sent
    // then). The line stays open so that it can be closed and opened again.
    void SetOutput(const CommandFrame& frame);

    // Waits `wait` on the calling thread; meanwhile, on an open line with a tap, every byte the
    // line receives goes to the tap as it arrives, so that its time is its arrival's (a click
    // pair's pause). Runs no event loop and raises nothing: a line lost meanwhile is reported
    // by the next SetOutput.
    void Listen(std::chrono::microseconds wait);

    // Set before opening. true: the line keeps what it receives, for TakeInput (a local device
    // is then opened read-write); false (the default): what arrives is discarded.
    void SetReceiveInput(bool keep);
    // The bytes kept so far, emptying the store; with none kept, waits up to waitMs for some
    // and returns as soon as any arrive (no event loop runs meanwhile). On a VISCA-over-IP
    // line: the payloads of the reply datagrams. Empty at once when input is not kept. Throws
    // SerialError when the line is closed or was lost (far end closed, device removed).
    CommandFrame TakeInput(int waitMs);
    // While open on a line whose messages carry sequence numbers (VISCA over IP): the
    // messages themselves with their numbers (numbered_line.h), for a caller that ties
    // answers to what it sent. Nothing on every other line, and while closed.
    NumberedLine* GetNumberedLine();

    // What passes the line, for a log of it. Set before opening; kept for every later open.
    // `received` gets every byte the line receives, as it arrives (whenever the event loop
    // runs, and at each SetOutput before its frame goes), and TakeInput then gets none;
    // `sent` gets every frame SetOutput has handed over, once it has. Neither may use the
    // line. Empty functions: nothing is told.
    struct Tap {
        std::function<void(std::span<const std::uint8_t> bytes)> received;
        std::function<void(const CommandFrame& frame)> sent;
    };
    void SetTap(Tap tap);

    // Where the [ports] mapping is read; ".//system.ini" in the working directory by default.
    void SetSettingsFile(std::string path);
    // The line the next opens use in place of the one [ports] maps the port to, whatever the
    // port: a device path or a URL, read as a mapping value is. Empty (the default): the
    // mapping again.
    void SetLineAddress(std::string address);

private:
    std::unique_ptr<CommLine> m_line;
    short m_commPort = 1;
    std::string m_settings = "9600,n,8,1";
    std::string m_settingsFile = ".//system.ini";
    std::string m_lineAddress; // SetLineAddress; empty: the mapping
    std::string m_device;
    SerialProblem m_openProblem;
    bool m_keepInput = false;
    Tap m_tap;
};
