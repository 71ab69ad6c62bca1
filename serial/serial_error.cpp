#include "serial_error.h"

#include <utility>

std::string EnglishText(const SerialProblem& p)
{
    const std::string& line = p.line;
    switch (p.fault) {
    case SerialFault::None:
        return {};
    case SerialFault::NoSuchDevice:
        return line + ": no such device";
    case SerialFault::PermissionDenied:
#ifdef __linux__
        return line + ": permission denied (add your user to the dialout group)";
#else
        return line + ": permission denied";
#endif
    case SerialFault::Busy:
        return line + ": busy: in use by another program";
    case SerialFault::NotSerial:
        return line + ": not a serial port, or it does not support the line settings";
    case SerialFault::CannotOpen:
        return line + ": cannot be opened (" + p.detail + ")";
    case SerialFault::BadLineAddress:
        return line + ": not a device path or a line address (" + p.detail + ")";
    case SerialFault::ConnectionRefused:
        return line + ": connection refused";
    case SerialFault::HostNotFound:
        return line + ": host not found";
    case SerialFault::NoAnswer:
        return line + ": no answer within " + std::to_string(p.value) + " s";
    case SerialFault::SettingsRefused:
        return line + ": the server does not let the line settings be set";
    case SerialFault::ConnectionClosed:
        return "Writing to " + line + " failed: the far end closed the connection.";
    case SerialFault::PortUnreachable:
        return "Writing to " + line + " failed: the far end answered \"port unreachable\".";
    case SerialFault::NotViscaMessages:
        return "Cannot send to " + line + ": this line carries VISCA messages only (8x ... FF); nothing was sent.";
    case SerialFault::NotOpen:
        return "Cannot send: the serial port is not open.";
    case SerialFault::DeviceRemoved:
        // A device found gone while it was read has no words of the system's.
        return "Writing to " + line + " failed: the device was removed or is not responding"
            + (p.detail.empty() ? std::string() : " (" + p.detail + ")") + ".";
    case SerialFault::NotTaken:
        return "Writing to " + line + " failed: the device takes no data (nothing accepted within "
            + std::to_string(p.value) + " ms).";
    case SerialFault::WriteFailed:
        return "Writing to " + line + " failed: " + p.detail + ".";
    case SerialFault::BadLineSettings:
        return "The line settings \"" + p.detail + "\" cannot be used: " + p.why;
    case SerialFault::SettingsNotAccepted:
        return line + " does not accept the line settings \"" + p.detail + "\" (" + p.why + ").";
    case SerialFault::BadPortNumber:
        return "Port number " + std::to_string(p.value) + " does not exist: ports are numbered 1 to 255.";
    case SerialFault::BadOutBufferCount:
        return "The transmit buffer can only be emptied (count 0), not set to " + std::to_string(p.value) + ".";
    }
    return {};
}

SerialError::SerialError(SerialProblem problem)
    : m_problem(std::move(problem))
    , m_message(EnglishText(m_problem))
{
}

const char* SerialError::what() const noexcept
{
    return m_message.c_str();
}
