#include "listen_line.h"

#include "listen_rfc2217.h"
#include "listen_visca_ip.h"
#include "whole_number.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstdio>
#include <memory>
#include <utility>

namespace monitor {

namespace {

// What the monitor takes from a sender's stream at a time, and all Qt keeps of it meanwhile:
// a sender faster than the output waits in its own send, held back by TCP, instead of
// piling up here.
constexpr qint64 kStreamChunk = 64 * 1024;
constexpr int kDatagramsAtOnce = 64;

std::string Url(LineKind kind, const QHostAddress& address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]"
                                                                              : address.toString();
    return std::string(LineSchemeName(kind)) + "://" + host.toStdString() + ":" + std::to_string(port);
}

std::string Peer(const QHostAddress& address, quint16 port)
{
    return address.toString().toStdString() + ":" + std::to_string(port);
}

// The first line names the URL to map a port to; a port that cannot be had is said on
// standard error. False then.
bool Announce(bool listening, LineKind kind, const QHostAddress& bind, quint16 asked, quint16 port,
              const QString& error, MonitorSession& session)
{
    if (!listening) {
        std::fprintf(stderr, "brenlo-monitor: cannot listen on %s port %u: %s\n", bind.toString().toLocal8Bit().constData(),
                     asked, error.toLocal8Bit().constData());
        return false;
    }
    const std::string url = Url(kind, bind, port);
    session.PrintNotice("listening", "listening", url.c_str());
    std::fprintf(stderr, "brenlo-monitor: map a port to %s; waiting for a sender\n", url.c_str());
    return true;
}

std::span<const std::uint8_t> Span(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// TCP and RFC 2217: one connection at a time. A second sender is closed at once, which its
// next send reports, rather than left connected to nobody.
class StreamLine : public MonitorLine {
public:
    explicit StreamLine(LineKind kind) : m_kind(kind) {}
    QTcpServer& server() { return m_server; }

    Read ReadInto(MonitorSession& session, int waitMs) override
    {
        if (!m_sender) {
            if (m_server.waitForNewConnection(StopPollWaitMs(waitMs)))
                TakeConnections();
            return Read::Nothing;
        }
        TakeConnections();
        // A sender that does not take its answers is not read until it does, so that they wait
        // in its connection rather than here.
        if (m_sender->state() == QAbstractSocket::ConnectedState && m_sender->bytesToWrite() > kStreamChunk) {
            m_sender->waitForBytesWritten(StopPollWaitMs(waitMs));
            return Read::Held;
        }
        if (m_sender->bytesAvailable() > 0 || m_sender->waitForReadyRead(StopPollWaitMs(waitMs))) {
            const QByteArray bytes = m_sender->read(kStreamChunk);
            if (m_kind != LineKind::Rfc2217) {
                session.OnBytes(Span(bytes));
                return Read::Bytes;
            }
            const Rfc2217FarEnd::Result r = m_deviceServer.Feed(Span(bytes));
            if (!r.answers.empty())
                Send(r.answers);
            if (r.settingsChanged)
                session.PrintNotice("line_settings", "line settings", r.settingsChanged->c_str());
            session.OnBytes(r.data);
            return Read::Bytes;
        }
        if (m_sender->state() == QAbstractSocket::ConnectedState || m_sender->bytesAvailable() > 0)
            return Read::Nothing;
        std::fprintf(stderr, "brenlo-monitor: %s closed the connection\n", m_senderName.c_str());
        m_sender.reset();
        return Read::SenderGone;
    }

    // FF doubled on Telnet.
    void WriteAnswer(const DueAnswer& answer) override
    {
        // A connection that has failed takes nothing more; the loop learns of its end at the
        // next read.
        if (!m_sender || m_sender->state() != QAbstractSocket::ConnectedState)
            return;
        telnet::Bytes wire;
        if (m_kind == LineKind::Rfc2217)
            telnet::AppendData(answer.bytes, wire);
        else
            wire = answer.bytes;
        Send(wire);
    }

private:
    void Send(const telnet::Bytes& bytes)
    {
        m_sender->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        m_sender->flush();
    }

    void TakeConnections()
    {
        if (m_sender && !m_server.hasPendingConnections() && !m_server.waitForNewConnection(0))
            return;
        while (QTcpSocket* next = m_server.nextPendingConnection()) {
            next->setParent(nullptr);
            std::unique_ptr<QTcpSocket> incoming(next);
            const std::string name = Peer(incoming->peerAddress(), incoming->peerPort());
            if (m_sender) {
                std::fprintf(stderr, "brenlo-monitor: %s turned away: %s is connected\n", name.c_str(),
                             m_senderName.c_str());
                incoming->abort();
                continue;
            }
            incoming->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            incoming->setReadBufferSize(kStreamChunk);
            m_sender = std::move(incoming);
            m_senderName = name;
            m_deviceServer = {};
            std::fprintf(stderr, "brenlo-monitor: %s connected\n", m_senderName.c_str());
        }
    }

    LineKind m_kind;
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_sender;
    std::string m_senderName;
    Rfc2217FarEnd m_deviceServer;
};

// UDP and VISCA over IP: every datagram is whole, so its records are printed at once. The
// sender is whoever sent the last datagram; a datagram from another one starts afresh, and
// what the previous sender was owed is dropped before it is read.
class DatagramLine : public MonitorLine {
public:
    // `session` gives the clock the drop of datagrams that come too soon goes by.
    DatagramLine(LineKind kind, int dropWithinMs, const MonitorSession& session)
        : m_kind(kind), m_dropWithinNs(std::int64_t{dropWithinMs} * 1'000'000), m_clock(session)
    {
    }
    QUdpSocket& socket() { return m_socket; }

    Read ReadInto(MonitorSession& session, int waitMs) override
    {
        if (!m_held && !m_socket.hasPendingDatagrams() && !m_socket.waitForReadyRead(StopPollWaitMs(waitMs)))
            return Read::Nothing;
        // A few at a time, so that a flood of datagrams still lets answers and Ctrl-C through.
        int taken = 0;
        for (; taken < kDatagramsAtOnce; ++taken) {
            if (!m_held) {
                if (!m_socket.hasPendingDatagrams())
                    break;
                m_held = m_socket.receiveDatagram();
            }
            const std::string name = Peer(m_held->senderAddress(), static_cast<quint16>(m_held->senderPort()));
            if (name != m_senderName) {
                // The records so far are the previous sender's; the new one's come after the
                // loop has dropped what that one was owed.
                if (taken > 0)
                    break;
                if (!m_senderName.empty()) {
                    m_senderName.clear();
                    return Read::SenderGone;
                }
                m_senderName = name;
                m_senderAddress = m_held->senderAddress();
                m_senderPort = static_cast<quint16>(m_held->senderPort());
                m_camera = {};
                std::fprintf(stderr, "brenlo-monitor: datagrams from %s\n", m_senderName.c_str());
            }
            Take(*std::exchange(m_held, std::nullopt), session);
        }
        return taken > 0 ? Read::Bytes : Read::Nothing;
    }

    // The camera model's answers, each one datagram to the sender: as it is on udp, in a
    // reply datagram with the sequence number of the message it answers on visca-ip.
    void WriteAnswer(const DueAnswer& answer) override
    {
        const std::optional<std::vector<std::uint8_t>> datagram
            = m_kind == LineKind::ViscaIp ? ViscaIpFarEnd::Reply(answer.bytes, answer.tag) : answer.bytes;
        if (!datagram) {
            std::fprintf(stderr, "brenlo-monitor: an answer of %zu bytes is longer than a VISCA-over-IP payload can be; "
                                 "not sent\n", answer.bytes.size());
            return;
        }
        Send(*datagram, m_senderAddress, m_senderPort);
    }

private:
    void Send(const std::vector<std::uint8_t>& datagram, const QHostAddress& to, quint16 port)
    {
        m_socket.writeDatagram(reinterpret_cast<const char*>(datagram.data()), static_cast<qint64>(datagram.size()), to, port);
        m_lastSentNs = m_clock.Now();
    }

    void Take(const QNetworkDatagram& d, MonitorSession& session)
    {
        const QByteArray bytes = d.data();
        if (m_kind == LineKind::Udp) {
            session.OnBytes(Span(bytes));
            session.Finish();
            return;
        }
        if (m_dropWithinNs > 0 && m_lastSentNs) {
            const std::int64_t after = m_clock.Now() - *m_lastSentNs;
            if (after < m_dropWithinNs) {
                char text[96];
                std::snprintf(text, sizeof text, "%lld bytes, %.1f ms after the camera's last datagram",
                              static_cast<long long>(bytes.size()), static_cast<double>(after) / 1e6);
                session.PrintNotice("visca_ip_dropped", "visca-ip dropped", text);
                return;
            }
        }
        const ViscaIpFarEnd::Result r = m_camera.OnDatagram(Span(bytes));
        if (!r.notice.empty())
            session.PrintNotice("visca_ip_control", "visca-ip", r.notice.c_str());
        if (r.decode)
            session.OnMessage(r.payload, r.message);
        for (const auto& reply : r.replies)
            Send(reply, d.senderAddress(), static_cast<quint16>(d.senderPort()));
    }

    LineKind m_kind;
    std::int64_t m_dropWithinNs;
    const MonitorSession& m_clock;
    std::optional<std::int64_t> m_lastSentNs;  // the camera's last datagram to the sender
    QUdpSocket m_socket;
    std::optional<QNetworkDatagram> m_held; // the first datagram of the next sender, read next
    std::string m_senderName;
    QHostAddress m_senderAddress;
    quint16 m_senderPort = 0;
    ViscaIpFarEnd m_camera;
};

} // namespace

std::optional<ListenOption> ParseListenOption(const std::string& text, std::string& error)
{
    const auto colon = text.rfind(':');
    const std::string kind = text.substr(0, colon == std::string::npos ? text.size() : colon);
    ListenOption listen;
    bool known = false;
    for (const LineScheme& s : kLineSchemes)
        if (kind == s.name) {
            listen.kind = s.kind;
            known = true;
        }
    const auto port = colon == std::string::npos ? std::nullopt : WholeNumber(std::string_view(text).substr(colon + 1), 0, 65535);
    if (!known || !port) {
        error = "--listen takes tcp:PORT, rfc2217:PORT, udp:PORT or visca-ip:PORT (PORT 0 to 65535; 0: any free port), not '"
            + text + "'";
        return std::nullopt;
    }
    listen.port = static_cast<std::uint16_t>(*port);
    return listen;
}

bool IsBindAddress(const std::string& address, std::string& error)
{
    QHostAddress a;
    if (a.setAddress(QString::fromStdString(address)))
        return true;
    error = "--bind takes an IP address such as 127.0.0.1, 0.0.0.0 or ::1, not '" + address + "'";
    return false;
}

std::unique_ptr<MonitorLine> OpenListenLine(const ListenOption& listen, const std::string& bindAddress,
                                            MonitorSession& session)
{
    const QHostAddress bind(QString::fromStdString(bindAddress));
    if (listen.kind == LineKind::Tcp || listen.kind == LineKind::Rfc2217) {
        auto line = std::make_unique<StreamLine>(listen.kind);
        QTcpServer& server = line->server();
        const bool listening = server.listen(bind, listen.port);
        if (!Announce(listening, listen.kind, bind, listen.port, server.serverPort(), server.errorString(), session))
            return nullptr;
        return line;
    }
    auto line = std::make_unique<DatagramLine>(listen.kind, listen.dropWithinMs, session);
    QUdpSocket& socket = line->socket();
    const bool listening = socket.bind(bind, listen.port);
    if (!Announce(listening, listen.kind, bind, listen.port, socket.localPort(), socket.errorString(), session))
        return nullptr;
    return line;
}

} // namespace monitor
