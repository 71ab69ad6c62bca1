#include "udp_line.h"

#include "datagram_send.h"
#include "host_lookup.h"
#include "system_text.h"

#include <QThread>
#include <QUdpSocket>

UdpLine::UdpLine(LineAddress address, bool keepInput)
    : m_address(std::move(address))
    , m_socket(std::make_unique<QUdpSocket>())
    , m_input(keepInput)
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
    // the system reports its "port unreachable". A name may stand for several addresses
    // (localhost: ::1 and 127.0.0.1); a far end that answers at the open (VISCA over IP)
    // picks the one it listens on.
    SerialProblem why;
    for (const QHostAddress& address : lookup.addresses) {
        m_socket->connectToHost(address, m_address.port);
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            why = {SerialFault::CannotOpen, m_address.value, SystemText(m_socket->errorString()), 0, {}};
            m_socket->abort();
            continue;
        }
        m_open = true;
        m_unreachable = false;
        m_input.Clear();
        why = Greet(deadline);
        if (!why.IsSet())
            return why;
        Close();
        if (why.fault != SerialFault::ConnectionRefused || deadline.hasExpired())
            break;
    }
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

namespace {

constexpr int kMaxDatagramsPerRead = 256;

} // namespace

// Reads datagram by datagram: on a connected socket read() returns one datagram, 0 when none
// waits, and -1 once the peer's port was unreachable.
bool UdpLine::ReadAvailable(bool* took)
{
    if (m_unreachable)
        return false;
    char buffer[65536];
    // A far end that floods the line still lets the caller go on between calls.
    for (int datagrams = 0;; ++datagrams) {
        if (datagrams == kMaxDatagramsPerRead)
            return true;
        const qint64 n = m_socket->read(buffer, sizeof buffer);
        if (n > 0) {
            Received({reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n)});
            if (took)
                *took = true;
            continue;
        }
        // Qt words the system's "connection refused" as a network error and closes the socket.
        if (n < 0)
            m_unreachable = true;
        return !m_unreachable;
    }
}

bool UdpLine::Pump(int waitMs)
{
    // No wait after a datagram already there: a RESET answered before the open looks would
    // otherwise hold the open until its time is up.
    bool took = false;
    if (!ReadAvailable(&took))
        return false;
    if (!took && waitMs > 0 && m_socket->waitForReadyRead(waitMs))
        return ReadAvailable();
    return true;
}

void UdpLine::Lose()
{
    throw SerialError({SerialFault::PortUnreachable, m_address.value, {}, 0, {}});
}

void UdpLine::Send(std::span<const std::uint8_t> datagram)
{
    std::string error;
    const QDeadlineTimer deadline(kSendTimeoutMs);
    for (;;) {
        switch (SendDatagram(m_socket->socketDescriptor(), datagram, error)) {
        case DatagramSent::Yes:
            return;
        case DatagramSent::Unreachable:
            m_unreachable = true;
            Lose();
        case DatagramSent::Failed:
            throw SerialError({SerialFault::WriteFailed, m_address.value, error, 0, {}});
        case DatagramSent::TryAgain:
            // The system's send buffer is full for a moment.
            if (deadline.hasExpired())
                throw SerialError({SerialFault::NotTaken, m_address.value, {}, kSendTimeoutMs, {}});
            QThread::msleep(1);
            break;
        }
    }
}

void UdpLine::Write(const CommandFrame& frame)
{
    if (m_unreachable)
        Lose();
    // A "port unreachable" answer to an earlier datagram is seen here, before this one goes.
    if (!Pump(0))
        Lose();
    for (const Datagram& d : Encode(frame))
        Send(d);
}

void UdpLine::Listen(Clock::time_point until)
{
    // A "port unreachable" answer is reported by the next write.
    if (HasInputHandler() && m_open)
        for (int ms = WholeMsUntil(until); ms > 0; ms = WholeMsUntil(until))
            if (!Pump(ms))
                break;
    std::this_thread::sleep_until(until);
}

CommandFrame UdpLine::TakeInput(int waitMs)
{
    if (auto taken = m_input.Take(waitMs, [this](int ms) { return Pump(ms); }))
        return std::move(*taken);
    Lose();
}
