#pragma once
// Sockets on 127.0.0.1 for the tests and benchmarks of network lines.

#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline sockaddr_in LoopbackAddress(int port = 0)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

// A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 on a port the system picks,
// which goes to `port`; -1 when that fails. Close-on-exec: no program a test starts holds it.
inline int BoundLoopbackSocket(int type, int& port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = LoopbackAddress();
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        port = 0;
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A port on 127.0.0.1 that nothing listens on right now. Anything may take it a moment later:
// where the test needs it to stay unused, hold a ClosedLoopbackPort instead.
inline int FreeLoopbackPort(int type = SOCK_STREAM)
{
    int port = 0;
    const int fd = BoundLoopbackSocket(type, port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// A loopback port (127.0.0.1, or ::1 with AF_INET6) kept by this object for as long as it
// lives, on which nothing answers: a TCP connection to it is refused, a datagram to it gets
// "port unreachable". Its socket is bound but does not listen (TCP), or is connected to itself
// (UDP), so that nothing from anyone else reaches it; and as no other program can bind the
// port meanwhile, it stays that way. Port() is 0 when no port could be had.
class ClosedLoopbackPort {
public:
    explicit ClosedLoopbackPort(int type = SOCK_STREAM, int family = AF_INET)
    {
        sockaddr_storage a{};
        socklen_t len = 0;
        if (family == AF_INET6) {
            auto& a6 = reinterpret_cast<sockaddr_in6&>(a);
            a6.sin6_family = AF_INET6;
            a6.sin6_addr = in6addr_loopback;
            len = sizeof a6;
        } else {
            reinterpret_cast<sockaddr_in&>(a) = LoopbackAddress();
            len = sizeof(sockaddr_in);
        }
        m_fd = ::socket(family, type | SOCK_CLOEXEC, 0);
        auto* address = reinterpret_cast<sockaddr*>(&a);
        if (m_fd < 0 || ::bind(m_fd, address, len) != 0 || ::getsockname(m_fd, address, &len) != 0
            || (type == SOCK_DGRAM && ::connect(m_fd, address, len) != 0))
            return;
        m_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(a).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(a).sin_port);
    }
    ~ClosedLoopbackPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
