#pragma once
// The far end of brenlo-monitor --listen as the tests drive it: the monitor on a free port, a
// socket of the test connected to it on loopback, and messages as each kind of line carries
// them. BRENLO_MONITOR_PATH names the program.

#include "child_process.h"
#include "hex_bytes.h"
#include "loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A monitor listening on a free port; `Port()` is the one its first line names.
class Listening {
public:
    explicit Listening(const std::string& kind, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"--listen", kind + ":0"};
        args.insert(args.end(), more.begin(), more.end());
        m_monitor = std::make_unique<ChildProcess>(BRENLO_MONITOR_PATH, args);
        const auto first = m_monitor->ReadLine();
        EXPECT_TRUE(first.has_value()) << m_monitor->RemainingError();
        m_first = first.value_or("");
        const auto colon = m_first.rfind(':');
        m_port = colon == std::string::npos ? 0 : std::atoi(m_first.c_str() + colon + 1);
    }
    ~Listening()
    {
        m_monitor->Signal(SIGTERM);
        m_monitor->WaitExit();
    }
    ChildProcess& Monitor() { return *m_monitor; }
    const std::string& First() const { return m_first; }
    int Port() const { return m_port; }

private:
    std::unique_ptr<ChildProcess> m_monitor;
    std::string m_first;
    int m_port = 0;
};

inline int Connect(int port, int type = SOCK_STREAM)
{
    const int fd = ::socket(AF_INET, type, 0);
    const sockaddr_in a = LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool Send(int fd, const Bytes& bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// What arrives within `ms`: up to `count` bytes of a stream, or one datagram. An empty
// result with `closed` set: the far end closed the connection.
inline Bytes Receive(int fd, std::size_t count, int ms = 20000, bool* closed = nullptr)
{
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        std::uint8_t buffer[2048];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (closed)
                *closed = true;
            break;
        }
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// A VISCA message as it goes on `kind`: bare, as Telnet data (FF doubled) on rfc2217, or in a
// VISCA-over-IP datagram (a command, or an inquiry for 81 09 ...) with sequence number
// `sequence`.
inline Bytes OnLine(const std::string& kind, const std::string& hex, int sequence = 0)
{
    Bytes message = Hex(hex);
    if (kind == "rfc2217")
        for (std::size_t i = 0; i < message.size(); ++i)
            if (message[i] == 0xFF)
                message.insert(message.begin() + static_cast<std::ptrdiff_t>(++i), 0xFF);
    if (kind != "visca-ip")
        return message;
    const bool inquiry = message.size() > 1 && message[1] == 0x09;
    Bytes d{0x01, static_cast<std::uint8_t>(inquiry ? 0x10 : 0x00), 0x00, static_cast<std::uint8_t>(message.size()),
            0x00, 0x00, 0x00, static_cast<std::uint8_t>(sequence)};
    d.insert(d.end(), message.begin(), message.end());
    return d;
}

// An answer as it comes back on `kind`: as OnLine, in a reply datagram on visca-ip.
inline Bytes AnswerOnLine(const std::string& kind, const std::string& hex, int sequence = 0)
{
    Bytes d = OnLine(kind, hex, sequence);
    if (kind == "visca-ip")
        d[1] = 0x11;
    return d;
}
