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

namespace monitor {

namespace {

// Waits are short, so that a signal (which only sets `stop`) ends the monitor promptly.
constexpr int kPollMs = 50;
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

int WaitMs(const MonitorSession& session)
{
    const int idle = session.IdleWaitMs();
    return idle < 0 || idle > kPollMs ? kPollMs : idle;
}

std::span<const std::uint8_t> Span(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// TCP and RFC 2217: one connection at a time. A second sender is closed at once, which its
// next send reports, rather than left connected to nobody.
int RunStream(const ListenOption& listen, const QHostAddress& bind, MonitorSession& session, const std::atomic<bool>& stop)
{
    QTcpServer server;
    const bool listening = server.listen(bind, listen.port);
    if (!Announce(listening, listen.kind, bind, listen.port, server.serverPort(), server.errorString(), session))
        return 1;

    std::unique_ptr<QTcpSocket> sender;
    std::string senderName;
    Rfc2217FarEnd deviceServer;
    while (!stop.load() && session.OutputOk()) {
        bool gotBytes = false;
        if (sender) {
            if (sender->bytesAvailable() > 0 || sender->waitForReadyRead(WaitMs(session))) {
                gotBytes = true;
                const QByteArray bytes = sender->read(kStreamChunk);
                if (listen.kind == LineKind::Rfc2217) {
                    const Rfc2217FarEnd::Result r = deviceServer.Feed(Span(bytes));
                    if (!r.answers.empty()) {
                        sender->write(reinterpret_cast<const char*>(r.answers.data()), static_cast<qint64>(r.answers.size()));
                        sender->flush();
                    }
                    if (r.settingsChanged)
                        session.PrintNotice("line_settings", "line settings", r.settingsChanged->c_str());
                    session.OnBytes(r.data);
                } else {
                    session.OnBytes(Span(bytes));
                }
            }
            // --answer: what the model answers goes back to the sender (FF doubled on Telnet).
            for (const DueAnswer& answer : session.TakeDueAnswers()) {
                telnet::Bytes wire;
                if (listen.kind == LineKind::Rfc2217)
                    telnet::AppendData(answer.bytes, wire);
                else
                    wire = answer.bytes;
                sender->write(reinterpret_cast<const char*>(wire.data()), static_cast<qint64>(wire.size()));
                sender->flush();
            }
            if (sender->state() != QAbstractSocket::ConnectedState && sender->bytesAvailable() == 0) {
                session.Finish();
                std::fprintf(stderr, "brenlo-monitor: %s closed the connection\n", senderName.c_str());
                sender.reset();
            }
        }
        if (server.waitForNewConnection(sender ? 0 : WaitMs(session))) {
            while (QTcpSocket* next = server.nextPendingConnection()) {
                next->setParent(nullptr);
                std::unique_ptr<QTcpSocket> incoming(next);
                const std::string name = Peer(incoming->peerAddress(), incoming->peerPort());
                if (sender) {
                    std::fprintf(stderr, "brenlo-monitor: %s turned away: %s is connected\n", name.c_str(), senderName.c_str());
                    incoming->abort();
                    continue;
                }
                incoming->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                incoming->setReadBufferSize(kStreamChunk);
                sender = std::move(incoming);
                senderName = name;
                deviceServer = {};
                std::fprintf(stderr, "brenlo-monitor: %s connected\n", senderName.c_str());
            }
        }
        if (!gotBytes)
            session.OnQuiet();
    }
    session.Finish();
    return 0;
}

// UDP and VISCA over IP: every datagram is whole, so its records are printed at once. The
// sender is whoever sent the last datagram; a new one starts afresh.
int RunDatagram(const ListenOption& listen, const QHostAddress& bind, MonitorSession& session, const std::atomic<bool>& stop)
{
    QUdpSocket socket;
    const bool listening = socket.bind(bind, listen.port);
    if (!Announce(listening, listen.kind, bind, listen.port, socket.localPort(), socket.errorString(), session))
        return 1;

    std::string senderName;
    QHostAddress senderAddress;
    quint16 senderPort = 0;
    ViscaIpFarEnd camera;
    while (!stop.load() && session.OutputOk()) {
        if (socket.hasPendingDatagrams() || socket.waitForReadyRead(WaitMs(session))) {
            // A few at a time, so that a flood of datagrams still lets answers and Ctrl-C through.
            for (int taken = 0; taken < kDatagramsAtOnce && socket.hasPendingDatagrams(); ++taken) {
                const QNetworkDatagram d = socket.receiveDatagram();
                const std::string name = Peer(d.senderAddress(), static_cast<quint16>(d.senderPort()));
                senderAddress = d.senderAddress();
                senderPort = static_cast<quint16>(d.senderPort());
                if (name != senderName) {
                    senderName = name;
                    camera = {};
                    std::fprintf(stderr, "brenlo-monitor: datagrams from %s\n", senderName.c_str());
                }
                const QByteArray bytes = d.data();
                if (listen.kind == LineKind::Udp) {
                    session.OnBytes(Span(bytes));
                    session.Finish();
                    continue;
                }
                const ViscaIpFarEnd::Result r = camera.OnDatagram(Span(bytes));
                if (!r.notice.empty())
                    session.PrintNotice("visca_ip_control", "visca-ip", r.notice.c_str());
                if (r.decode)
                    session.OnMessage(r.payload, r.message);
                for (const auto& reply : r.replies)
                    socket.writeDatagram(reinterpret_cast<const char*>(reply.data()), static_cast<qint64>(reply.size()),
                                         d.senderAddress(), static_cast<quint16>(d.senderPort()));
            }
        }
        // The camera model's answers, each one datagram to the last sender: as it is on udp,
        // in a reply datagram with the sequence number of the message it answers on visca-ip.
        for (const DueAnswer& answer : session.TakeDueAnswers()) {
            const std::vector<std::uint8_t> datagram
                = listen.kind == LineKind::ViscaIp ? ViscaIpFarEnd::Reply(answer.bytes, answer.tag) : answer.bytes;
            socket.writeDatagram(reinterpret_cast<const char*>(datagram.data()), static_cast<qint64>(datagram.size()),
                                 senderAddress, senderPort);
        }
    }
    session.Finish();
    return 0;
}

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

int RunListenMonitor(const ListenOption& listen, const std::string& bindAddress, MonitorSession& session,
                     const std::atomic<bool>& stop)
{
    const QHostAddress bind(QString::fromStdString(bindAddress));
    return listen.kind == LineKind::Tcp || listen.kind == LineKind::Rfc2217 ? RunStream(listen, bind, session, stop)
                                                                            : RunDatagram(listen, bind, session, stop);
}

} // namespace monitor
