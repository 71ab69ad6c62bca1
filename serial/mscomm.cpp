#include "mscomm.h"

#include "line_settings.h"
#include "port_mapping.h"
#include "serial_error.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#ifndef _WIN32
#include <cerrno>
#include <unistd.h>
#endif

namespace {

// How long Output may wait for the system to take a frame. A healthy port takes a command
// frame at once; only a stuck or vanished device makes this run out.
constexpr int kHandOverTimeoutMs = 500;

QSerialPort::Parity ToQtParity(char parity)
{
    switch (parity) {
    case 'e': return QSerialPort::EvenParity;
    case 'o': return QSerialPort::OddParity;
    case 'm': return QSerialPort::MarkParity;
    case 's': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits ToQtStopBits(int tenths)
{
    switch (tenths) {
    case 15: return QSerialPort::OneAndHalfStop;
    case 20: return QSerialPort::TwoStop;
    default: return QSerialPort::OneStop;
    }
}

std::string ToStd(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// A port Qt could not open because of access rights is, on POSIX systems, either ours to
// fix (no access to the device file) or held by another program (exclusive lock or lock
// file). Only the first shows up in the device file's permissions.
bool DeviceDeniesAccess([[maybe_unused]] const std::string& device)
{
#ifdef _WIN32
    return false;
#else
    return ::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
#endif
}

SerialProblem DescribeOpenFailure(const QSerialPort& port, const std::string& device)
{
    SerialProblem p;
    p.line = device;
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        p.fault = SerialFault::NoSuchDevice;
        break;
    case QSerialPort::PermissionError:
        p.fault = DeviceDeniesAccess(device) ? SerialFault::PermissionDenied : SerialFault::Busy;
        break;
    case QSerialPort::UnsupportedOperationError:
        p.fault = SerialFault::NotSerial;
        break;
    default:
        p.fault = SerialFault::CannotOpen;
        p.detail = ToStd(port.errorString());
        break;
    }
    return p;
}

} // namespace

CMSComm::CMSComm()
    : m_port(std::make_unique<QSerialPort>())
{
}

CMSComm::~CMSComm() = default;

void CMSComm::SetCommPort(short port)
{
    if (port < 1 || port > 255)
        throw SerialError({SerialFault::BadPortNumber, {}, {}, port, {}});
    m_commPort = port;
}

short CMSComm::GetCommPort() const
{
    return m_commPort;
}

bool CMSComm::ApplyLineSettings(const LineSettings& s)
{
    // On a closed port Qt only records these for the open; on an open one they apply at once.
    return m_port->setBaudRate(s.baud)
        && m_port->setParity(ToQtParity(s.parity))
        && m_port->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits))
        && m_port->setStopBits(ToQtStopBits(s.stopTenths))
        && m_port->setFlowControl(QSerialPort::NoFlowControl);
}

void CMSComm::SetSettings(const std::string& text)
{
    const LineSettings wanted = ParseLineSettings(text);
    if (m_port->isOpen() && !ApplyLineSettings(wanted)) {
        const std::string why = ToStd(m_port->errorString());
        ApplyLineSettings(ParseLineSettings(m_settings));
        m_port->clearError();
        throw SerialError({SerialFault::SettingsNotAccepted, m_device, text, 0, why});
    }
    m_settings = text;
}

std::string CMSComm::GetSettings() const
{
    return m_settings;
}

// The receive-side and buffer sizes only have to be accepted (see the header).
void CMSComm::SetInBufferSize(short) {}
void CMSComm::SetOutBufferSize(short) {}
void CMSComm::SetInputLen(short) {}
void CMSComm::SetInputMode(long) {}
void CMSComm::SetRThreshold(short) {}

void CMSComm::SetPortOpen(bool open)
{
    if (!open) {
        if (m_port->isOpen())
            m_port->close();
        return;
    }
    if (m_port->isOpen())
        return;

    m_device = DeviceForPort(m_commPort, m_settingsFile);
    m_openProblem = {};
    m_port->clearError();
    m_port->setPortName(QString::fromLocal8Bit(m_device.c_str()));
    ApplyLineSettings(ParseLineSettings(m_settings));
    // Write only: the link never reads, so no receive buffer fills up behind our back. Qt
    // opens exclusively (a lock file and, on POSIX, TIOCEXCL).
    if (!m_port->open(QIODevice::WriteOnly)) {
        m_openProblem = DescribeOpenFailure(*m_port, m_device);
        m_port->clearError();
    }
}

bool CMSComm::GetPortOpen() const
{
    return m_port->isOpen();
}

std::string CMSComm::GetOpenError() const
{
    return EnglishText(m_openProblem);
}

const SerialProblem& CMSComm::GetOpenProblem() const
{
    return m_openProblem;
}

std::string CMSComm::GetDevice() const
{
    return m_device;
}

void CMSComm::SetOutBufferCount(short count)
{
    if (count != 0)
        throw SerialError({SerialFault::BadOutBufferCount, {}, {}, count, {}});
    if (m_port->isOpen()) {
        m_port->clear(QSerialPort::Output);
        m_port->clearError();
    }
}

void CMSComm::SetOutput(const CommandFrame& frame)
{
    if (!m_port->isOpen())
        throw SerialError({SerialFault::NotOpen, m_device, {}, 0, {}});
    if (frame.empty())
        return;

    m_port->clearError();
    const auto size = static_cast<qint64>(frame.size());
    bool handedOver = m_port->write(reinterpret_cast<const char*>(frame.data()), size) == size;
    if (handedOver) {
        // write() only fills Qt's buffer; flush() passes it to the system now, without an
        // event loop. A system buffer that is full takes the rest as it drains.
        m_port->flush();
        const QDeadlineTimer deadline(kHandOverTimeoutMs);
        while (m_port->error() == QSerialPort::NoError && m_port->bytesToWrite() > 0
               && !deadline.hasExpired())
            m_port->waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        handedOver = m_port->error() == QSerialPort::NoError && m_port->bytesToWrite() == 0;
    }
    if (handedOver)
        return;

    SerialProblem why{SerialFault::WriteFailed, m_device, {}, 0, {}};
    switch (m_port->error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        why.fault = SerialFault::NotTaken;
        why.value = kHandOverTimeoutMs;
        break;
    case QSerialPort::ResourceError:
        why.fault = SerialFault::DeviceRemoved;
        why.detail = ToStd(m_port->errorString());
        break;
    default:
        why.detail = ToStd(m_port->errorString());
        break;
    }
    // Drop what was not taken, so that the next frame does not go out behind stale bytes.
    m_port->clear(QSerialPort::Output);
    m_port->clearError();
    throw SerialError(std::move(why));
}

void CMSComm::SetSettingsFile(std::string path)
{
    m_settingsFile = std::move(path);
}
