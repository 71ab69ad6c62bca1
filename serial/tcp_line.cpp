#include "tcp_line.h"

#include "host_lookup.h"
#include "system_text.h"

#include <QTcpSocket>

namespace {

constexpr qint64 kReadAheadBytes = 64 * 1024;

} // namespace

TcpLine::TcpLine(LineAddress address, bool keepInput)
    : m_address(std::move(address))
    , m_socket(std::make_unique<QTcpSocket>())
    , m_input(keepInput)
{
    // With an event loop running (the dialog between operations) what arrives is taken in at
    // once, so a chatty far end neither fills a buffer nor waits for us.
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, m_socket.get(), [this] { ReadAvailable(); });
}

TcpLine::~TcpLine()
{
    Close();
}

SerialProblem TcpLine::Open(const LineSettings& settings)
{
    const QDeadlineTimer deadline(kOpenTimeoutMs);
    const HostLookup lookup = LookUpHost(m_address, deadline);
    if (lookup.problem.IsSet())
        return lookup.problem;

    SerialProblem why{SerialFault::NoAnswer, m_address.value, {}, kOpenTimeoutMs / 1000, {}};
    bool connected = false;
    // A name may stand for several addresses (localhost: ::1 and 127.0.0.1); the first that
    // takes the connection wins.
    for (const QHostAddress& address : lookup.addresses) {
        if (deadline.hasExpired())
            break;
        m_socket->connectToHost(address, m_address.port);
        if (m_socket->waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            connected = true;
            break;
        }
        switch (m_socket->error()) {
        case QAbstractSocket::ConnectionRefusedError:
            why = {SerialFault::ConnectionRefused, m_address.value, {}, 0, {}};
            break;
        case QAbstractSocket::SocketTimeoutError:
            why = {SerialFault::NoAnswer, m_address.value, {}, kOpenTimeoutMs / 1000, {}};
            break;
        default:
            why = {SerialFault::CannotOpen, m_address.value, SystemText(m_socket->errorString()), 0, {}};
            break;
        }
        m_socket->abort();
    }
    if (!connected)
        return why;

    // Frames are small and each should leave at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Qt takes in no more than this ahead of the reader, so that a far end that sends faster
    // than we read is held back by TCP instead of piling up here.
    m_socket->setReadBufferSize(kReadAheadBytes);
    m_input.Clear();
    m_lost = {};
    m_open = true;
    why = Greet(settings, deadline);
    if (why.IsSet())
        Close();
    return why;
}

void TcpLine::Close()
{
    m_open = false;
    m_socket->abort();
}

SerialProblem TcpLine::Greet(const LineSettings&, const QDeadlineTimer&)
{
    return {};
}

void TcpLine::Received(std::span<const std::uint8_t> bytes)
{
    Keep(bytes);
}

void TcpLine::Encode(const CommandFrame& frame, QByteArray& wire)
{
    wire.append(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

void TcpLine::ReadAvailable()
{
    while (m_socket->bytesAvailable() > 0) {
        const QByteArray data = m_socket->readAll();
        Received({reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())});
    }
}

bool TcpLine::Pump(int waitMs)
{
    // After data, look once more at once: a far end that said something and closed shows its
    // end only to the read after the data. A flood gets a bounded number of reads per call.
    int wait = waitMs;
    for (int reads = 0; reads < 16 && m_socket->state() == QAbstractSocket::ConnectedState; ++reads) {
        if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(wait))
            break;
        ReadAvailable();
        wait = 0;
    }
    ReadAvailable();
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void TcpLine::Lose(SerialFault fault, std::string detail)
{
    m_lost = {fault, m_address.value, std::move(detail), fault == SerialFault::NotTaken ? kSendTimeoutMs : 0, {}};
    throw SerialError(m_lost);
}

void TcpLine::Answer(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    m_socket->flush();
}

void TcpLine::Send(const QByteArray& wire)
{
    if (m_socket->write(wire) != wire.size())
        Lose(SerialFault::ConnectionClosed);
    // write() only fills Qt's buffer; flush() passes it to the system now, without an event
    // loop. A far end that stopped reading lets the system's buffer fill; then we wait.
    m_socket->flush();
    const QDeadlineTimer deadline(kSendTimeoutMs);
    while (m_socket->bytesToWrite() > 0 && m_socket->state() == QAbstractSocket::ConnectedState
           && !deadline.hasExpired())
        m_socket->waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        Lose(SerialFault::ConnectionClosed);
    if (m_socket->bytesToWrite() > 0) {
        // The bytes stay queued: a stream cannot drop part of a frame without garbling the
        // next one. The line is not lost; the far end may start reading again.
        throw SerialError({SerialFault::NotTaken, m_address.value, {}, kSendTimeoutMs, {}});
    }
}

void TcpLine::Write(const CommandFrame& frame)
{
    if (m_lost.IsSet())
        throw SerialError(m_lost);
    // Taking in what arrived also shows whether the far end has closed the connection.
    if (!Pump(0))
        Lose(SerialFault::ConnectionClosed);
    QByteArray wire;
    Encode(frame, wire);
    Send(wire);
}

void TcpLine::Listen(Clock::time_point until)
{
    // A closed connection is found again, and reported, by the next write.
    if (HasInputHandler() && m_open && !m_lost.IsSet())
        for (int ms = WholeMsUntil(until); ms > 0; ms = WholeMsUntil(until))
            if (!Pump(ms))
                break;
    std::this_thread::sleep_until(until);
}

CommandFrame TcpLine::TakeInput(int waitMs)
{
    if (m_lost.IsSet())
        throw SerialError(m_lost);
    if (auto taken = m_input.Take(waitMs, [this](int ms) { return Pump(ms); }))
        return std::move(*taken);
    Lose(SerialFault::ConnectionClosed);
}
