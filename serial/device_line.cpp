#include "device_line.h"

#include "system_text.h"

#include <QDeadlineTimer>
#include <QScopedValueRollback>
#include <QSerialPort>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace {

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

// A port Qt could not open because of access rights is, on POSIX systems, either ours to
// fix (no access to the device file) or held by another program (exclusive lock or lock
// file). Only the first shows up in the device file's permissions.
bool DeviceDeniesAccess(const std::string& device)
{
    return ::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

// Whether the device has hung up: removed, or the far end of a pseudo-terminal closed.
bool HungUp(const QSerialPort& port)
{
    pollfd p{static_cast<int>(port.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A write the device refused for now (EAGAIN: its output is stopped), which Qt reports as a
// resource error, as it does a device that has gone; only the system's words tell them apart.
bool RefusedForNow(const QSerialPort& port)
{
    return port.error() == QSerialPort::ResourceError
        && port.errorString() == QString::fromLocal8Bit(std::strerror(EAGAIN));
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
        p.detail = SystemText(port.errorString());
        break;
    }
    return p;
}

} // namespace

DeviceLine::DeviceLine(std::string device, bool keepInput)
    : m_port(std::make_unique<QSerialPort>())
    , m_device(std::move(device))
    , m_keepInput(keepInput)
{
    QObject::connect(m_port.get(), &QSerialPort::readyRead, m_port.get(), [this] {
        if (HasInputHandler())
            ReadAvailable();
    });
    // A device that went away stays readable with nothing to read, and Qt keeps reporting the
    // failed read: without a close the event loop would spin on it. Qt reports a read that
    // found nothing (the bytes were taken by a write's look first) the same way.
    QObject::connect(m_port.get(), &QSerialPort::errorOccurred, m_port.get(), [this](QSerialPort::SerialPortError e) {
        if (HasInputHandler() && !m_writing && (e == QSerialPort::ReadError || e == QSerialPort::ResourceError)
            && HungUp(*m_port))
            LoseWhileReading();
    });
}

DeviceLine::~DeviceLine() = default;

bool DeviceLine::SetOnPort(const LineSettings& s)
{
    // On a closed port Qt only records these for the open; on an open one they apply at once.
    return m_port->setBaudRate(s.baud)
        && m_port->setParity(ToQtParity(s.parity))
        && m_port->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits))
        && m_port->setStopBits(ToQtStopBits(s.stopTenths))
        && m_port->setFlowControl(QSerialPort::NoFlowControl);
}

SerialProblem DeviceLine::Open(const LineSettings& settings)
{
    m_port->clearError();
    m_port->setPortName(QString::fromLocal8Bit(m_device.c_str()));
    SetOnPort(settings);
    m_settings = settings;
    // Qt opens exclusively (a lock file and, on POSIX, TIOCEXCL).
    const bool reads = m_keepInput || HasInputHandler();
    if (m_port->open(reads ? QIODevice::ReadWrite : QIODevice::WriteOnly))
        return {};
    SerialProblem why = DescribeOpenFailure(*m_port, m_device);
    m_port->clearError();
    return why;
}

bool DeviceLine::IsOpen() const
{
    return m_port->isOpen() || m_lost.IsSet();
}

void DeviceLine::Close()
{
    m_lost = {};
    if (m_port->isOpen())
        m_port->close();
}

void DeviceLine::LoseWhileReading()
{
    if (!m_port->isOpen())
        return;
    // The system's words for a failed read are not kept by Qt; a failed send's are.
    if (!m_lost.IsSet())
        m_lost = {SerialFault::DeviceRemoved, m_device, {}, 0, {}};
    m_port->close();
}

void DeviceLine::ApplySettings(const LineSettings& settings)
{
    if (SetOnPort(settings)) {
        m_settings = settings;
        return;
    }
    const std::string why = SystemText(m_port->errorString());
    SetOnPort(m_settings);
    m_port->clearError();
    throw SerialError({SerialFault::SettingsNotAccepted, m_device, LineSettingsText(settings), 0, why});
}

void DeviceLine::ReadAvailable()
{
    const QByteArray data = m_port->readAll();
    HandOn({reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())});
}

void DeviceLine::Write(const CommandFrame& frame)
{
    if (m_lost.IsSet())
        throw SerialError(m_lost);
    if (HasInputHandler()) {
        // What came since the event loop last ran (a click pair's pause) goes to the handler
        // before this frame does; a look at the device, no wait. A device that went away
        // meanwhile is reported by the write below, in the system's words.
        const QScopedValueRollback writing(m_writing, true);
        ReadAvailable();
        m_port->waitForReadyRead(0);
    }
    m_port->clearError();
    const auto size = static_cast<qint64>(frame.size());
    bool handedOver = m_port->write(reinterpret_cast<const char*>(frame.data()), size) == size;
    if (handedOver) {
        // write() only fills Qt's buffer; flush() passes it to the system now, without an
        // event loop. A system buffer that is full takes the rest as it drains.
        m_port->flush();
        const QDeadlineTimer deadline(kSendTimeoutMs);
        for (;;) {
            while (m_port->error() == QSerialPort::NoError && m_port->bytesToWrite() > 0
                   && !deadline.hasExpired())
                m_port->waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
            // A device that holds its output back (flow stopped) refuses the write for now
            // (EAGAIN, which Qt reports as a resource error in the system's words) without having
            // gone: it is given the rest of the send time, as a full buffer is.
            if (!RefusedForNow(*m_port) || deadline.hasExpired())
                break;
            m_port->clearError();
            if (m_port->bytesToWrite() == 0)
                break;
            QThread::msleep(5);
            m_port->flush();
        }
        if (RefusedForNow(*m_port))
            m_port->clearError();
        handedOver = m_port->error() == QSerialPort::NoError && m_port->bytesToWrite() == 0;
    }
    if (handedOver)
        return;

    SerialProblem why{SerialFault::WriteFailed, m_device, {}, 0, {}};
    switch (m_port->error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        why.fault = SerialFault::NotTaken;
        why.value = kSendTimeoutMs;
        break;
    case QSerialPort::ResourceError:
        why.fault = SerialFault::DeviceRemoved;
        why.detail = SystemText(m_port->errorString());
        // Read as well, the device goes on failing its reads; every send after this one says
        // what this one said.
        if (HasInputHandler())
            m_lost = why;
        break;
    default:
        why.detail = SystemText(m_port->errorString());
        break;
    }
    // Drop what was not taken, so that the next frame does not go out behind stale bytes.
    m_port->clear(QSerialPort::Output);
    m_port->clearError();
    throw SerialError(std::move(why));
}

void DeviceLine::Listen(Clock::time_point until)
{
    // Qt's wait reads the device as soon as it has bytes and hands them to readyRead, which
    // passes them on. A device found gone is closed by errorOccurred, as in the event loop.
    if (HasInputHandler())
        for (int ms = WholeMsUntil(until); ms > 0 && m_port->isOpen(); ms = WholeMsUntil(until))
            if (!m_port->waitForReadyRead(ms) && m_port->error() != QSerialPort::TimeoutError
                && m_port->error() != QSerialPort::NoError)
                break;
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
    std::this_thread::sleep_until(until);
}

void DeviceLine::DiscardOutput()
{
    m_port->clear(QSerialPort::Output);
    m_port->clearError();
}

CommandFrame DeviceLine::TakeInput(int waitMs)
{
    if (!m_keepInput)
        return {};
    // Qt reads the device only in an event loop or a wait: without one, a look that does not
    // wait (waitMs 0) would never see what has arrived meanwhile.
    if (m_port->bytesAvailable() == 0)
        m_port->waitForReadyRead(std::max(waitMs, 0));
    const QByteArray data = m_port->readAll();
    if (data.isEmpty() && m_port->error() != QSerialPort::NoError
        && m_port->error() != QSerialPort::TimeoutError) {
        const SerialProblem why{SerialFault::DeviceRemoved, m_device, SystemText(m_port->errorString()), 0, {}};
        m_port->clearError();
        throw SerialError(why);
    }
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
    return CommandFrame(data.begin(), data.end());
}
