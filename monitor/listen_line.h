#pragma once
// The monitor as the far end of a network line: it listens, takes one sender at a time, and
// decodes what arrives as on a serial line; as an RFC 2217 device server it answers the
// negotiation and shows the line settings asked for, as a VISCA-over-IP camera it shows each
// datagram's header and sends the answers of the session's camera model (AttachAnswers) in
// reply datagrams. Without answers attached, only a RESET is answered there.

#include "line_address.h"
#include "monitor_loop.h"
#include "monitor_session.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace monitor {

// What --listen asks for: the kind of line the monitor is the far end of, and its port.
struct ListenOption {
    LineKind kind = LineKind::Tcp; // a network kind, never Device
    std::uint16_t port = 0;        // 0: a free port the system picks
    // --drop-within MS, visca-ip only: a datagram that arrives within this many milliseconds
    // of the camera's last one to the sender is dropped unread, as some cameras do; 0: none.
    int dropWithinMs = 0;
};

// "tcp:4001", "rfc2217:2217", "udp:1259", "visca-ip:52381", the scheme in lower case; nothing
// with `error` set otherwise.
std::optional<ListenOption> ParseListenOption(const std::string& text, std::string& error);
// Whether `address` is an IPv4 or IPv6 address to listen on; `error` says why not.
bool IsBindAddress(const std::string& address, std::string& error);

// Listens on `bindAddress` and prints "listening: URL" (the URL a [ports] entry names, with
// the port the system picked for 0): the line serves one sender after another. Nothing, with
// the reason on standard error, when it cannot listen. Needs a QCoreApplication.
std::unique_ptr<MonitorLine> OpenListenLine(const ListenOption& listen, const std::string& bindAddress,
                                            MonitorSession& session);

} // namespace monitor
