#include "udp_line.h"

#include "host_lookup.h"

#include <QUdpSocket>

UdpLine::UdpLine(LineAddress address, bool keepInput)
    : m_address(std::move(address))
    , m_keepInput(keepInput)
    , m_socket(std::make_unique<QUdpSocket>())
{
    // With an event loop running, replies are taken in as they come.
    QObject::connect(m_socket.get(), &QUdpSocket::readyRead, m_socket.get(), [this] { ReadAvailable(); });
}

UdpLine::~UdpLine()
{
    Close();
}

SerialProblem UdpLine::Open(const LineSettings&)
{
    const QDeadlineTimer deadline(kOpenTimeoutMs);
    const HostLookup lookup = LookUpHost(m_address, deadline);
    if (lookup.problem.IsSet())
        return lookup.problem;
    // A connected UDP socket: datagrams go to that one peer, only its datagrams come in, and
    // the system reports its "port unreachable".
    m_socket->connectToHost(lookup.addresses.front(), m_address.port);
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        const SerialProblem why{SerialFault::CannotOpen, m_address.value,
                                m_socket->errorString().toLocal8Bit().toStdString(), 0, {}};
        m_socket->abort();
        return why;
    }
    m_open = true;
    m_unreachable = false;
    m_input.clear();
    const SerialProblem why = Greet(deadline);
    if (why.IsSet())
        Close();
    return why;
}

void UdpLine::Close()
{
    m_open = false;
    m_socket->abort();
}

SerialProblem UdpLine::Greet(const QDeadlineTimer&)
{
    return {};
}

void UdpLine::Received(std::span<const std::uint8_t> datagram)
{
    Keep(datagram);
}

std::vector<UdpLine::Datagram> UdpLine::Encode(const CommandFrame& frame)
{
    return {frame};
}

void UdpLine::Keep(std::span<const std::uint8_t> data)
{
    if (m_keepInput)
        m_input.insert(m_input.end(), data.begin(), data.end());
}

// Reads datagram by datagram: on a connected socket read() returns one datagram, 0 when none
// waits, and -1 with ConnectionRefusedError once the peer's port was unreachable.
bool UdpLine::ReadAvailable()
{
    if (m_unreachable)
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = m_socket->read(buffer, sizeof buffer);
        if (n > 0) {
            Received({reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n)});
            continue;
        }
        if (n < 0 && m_socket->error() == QAbstractSocket::ConnectionRefusedError)
            m_unreachable = true;
        return !m_unreachable;
    }
}

bool UdpLine::Pump(int waitMs)
{
    if (!ReadAvailable())
        return false;
    if (waitMs > 0 && m_socket->waitForReadyRead(waitMs))
        return ReadAvailable();
    return true;
}

void UdpLine::Lose()
{
    throw SerialError({SerialFault::PortUnreachable, m_address.value, {}, 0, {}});
}

void UdpLine::Send(std::span<const std::uint8_t> datagram)
{
    const auto size = static_cast<qint64>(datagram.size());
    if (m_socket->write(reinterpret_cast<const char*>(datagram.data()), size) == size)
        return;
    if (m_socket->error() == QAbstractSocket::ConnectionRefusedError) {
        m_unreachable = true;
        Lose();
    }
    throw SerialError({SerialFault::WriteFailed, m_address.value, m_socket->errorString().toLocal8Bit().toStdString(), 0, {}});
}

void UdpLine::Write(const CommandFrame& frame)
{
    // A "port unreachable" answer to an earlier datagram is seen here, before this one goes.
    if (!Pump(0))
        Lose();
    for (const Datagram& d : Encode(frame))
        Send(d);
}

CommandFrame UdpLine::TakeInput(int waitMs)
{
    const QDeadlineTimer deadline(m_keepInput ? waitMs : 0);
    bool reachable = Pump(0);
    while (m_keepInput && m_input.empty() && reachable && !deadline.hasExpired())
        reachable = Pump(static_cast<int>(deadline.remainingTime()));
    if (m_input.empty() && !reachable)
        Lose();
    CommandFrame taken;
    taken.swap(m_input);
    return taken;
}
