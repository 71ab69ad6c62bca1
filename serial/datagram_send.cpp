#include "datagram_send.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0 // no SIGPIPE for datagrams there anyway
#endif
#endif

DatagramSent SendDatagram(qintptr socket, std::span<const std::uint8_t> datagram, std::string& error)
{
#ifdef _WIN32
    const int n = ::send(static_cast<SOCKET>(socket), reinterpret_cast<const char*>(datagram.data()),
                         static_cast<int>(datagram.size()), 0);
    if (n == static_cast<int>(datagram.size()))
        return DatagramSent::Yes;
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK || code == WSAENOBUFS)
        return DatagramSent::TryAgain;
    if (code == WSAECONNRESET || code == WSAECONNREFUSED)
        return DatagramSent::Unreachable;
    error = "system error " + std::to_string(code);
    return DatagramSent::Failed;
#else
    ssize_t n;
    do {
        n = ::send(static_cast<int>(socket), datagram.data(), datagram.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(datagram.size()))
        return DatagramSent::Yes;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS))
        return DatagramSent::TryAgain;
    if (n < 0 && errno == ECONNREFUSED)
        return DatagramSent::Unreachable;
    error = n < 0 ? std::strerror(errno) : "the datagram was cut short";
    return DatagramSent::Failed;
#endif
}
