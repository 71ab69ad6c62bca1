#pragma once
// What went wrong on a line, kept as data: a reason code, the line it happened on and the
// system's own words. The serial layer never words a reason for the operator itself; callers
// word it in their own language (the dialog in Chinese), and EnglishText gives the English
// wording that the command-line programs print.

#include <exception>
#include <string>

enum class SerialFault {
    None,
    // Opening a line.
    NoSuchDevice,      // the device does not exist
    PermissionDenied,  // this user may not open the device
    Busy,              // another program holds the device
    NotSerial,         // not a serial port, or it refuses the line settings
    CannotOpen,        // any other open failure; detail holds the system's text
    BadLineAddress,    // a [ports] value that is neither a device path nor a line URL we know;
                       // line: the value, detail: what is wrong with it, in English
    ConnectionRefused, // network line: nothing listens at that address and port
    HostNotFound,      // network line: the host name does not resolve
    NoAnswer,          // network line: no answer within the open time; value: seconds
    SettingsRefused,   // RFC 2217 line: the server does not let the line settings be set
    // Sending.
    NotOpen,           // a send on a closed line
    DeviceRemoved,     // the device went away or stopped responding; detail: system's text
    NotTaken,          // nothing accepted within the hand-over time; value: milliseconds
    WriteFailed,       // any other write failure; detail holds the system's text
    ConnectionClosed,  // network line: the far end closed the connection
    PortUnreachable,   // UDP line: the far end answered "port unreachable"
    NotViscaMessages,  // VISCA-over-IP line: the frame is not made of whole VISCA messages
    // Settings given to the line.
    BadLineSettings,       // detail: the settings text; why: which field is wrong
    SettingsNotAccepted,   // the open device refused settings; detail: the settings text
    BadPortNumber,         // value: the number asked for
    BadOutBufferCount,     // value: the count asked for
};

struct SerialProblem {
    SerialFault fault = SerialFault::None;
    std::string line;    // the device (or network address) concerned; may be empty
    std::string detail;  // the system's own words, or the text at fault; may be empty
    long value = 0;      // a number the reason names (a port number, milliseconds ...)
    std::string why;     // for BadLineSettings: which field is wrong, in English

    bool IsSet() const noexcept { return fault != SerialFault::None; }
};

// The English wording of a problem, e.g. "/dev/ttyS2: no such device". Empty for no problem.
std::string EnglishText(const SerialProblem& problem);

// The one kind of error the serial layer raises. what() is the English wording; Problem()
// is the reason as data, for callers that word it themselves.
class SerialError : public std::exception {
public:
    explicit SerialError(SerialProblem problem);
    const char* what() const noexcept override;
    const SerialProblem& Problem() const noexcept { return m_problem; }

private:
    SerialProblem m_problem;
    std::string m_message;
};
