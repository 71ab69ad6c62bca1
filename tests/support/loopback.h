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

// A port on 127.0.0.1 that nothing listens on right now.
inline int FreeLoopbackPort(int type = SOCK_STREAM)
{
    int port = 0;
    const int fd = BoundLoopbackSocket(type, port);
    if (fd >= 0)
        ::close(fd);
    return port;
}
