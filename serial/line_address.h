#pragma once
// What a [ports] value names: a serial device of this machine, or a line across the network.
// Standard library only.

#include "serial_error.h"

#include <cstdint>
#include <optional>
#include <string>

enum class LineKind {
    Device,  // /dev/ttyUSB0, COM4: the local serial device
    Tcp,     // tcp://HOST:PORT: raw bytes over TCP
    Rfc2217, // rfc2217://HOST:PORT: Telnet with the COM-PORT-OPTION; the far end sets the line
    Udp,     // udp://HOST:PORT: each frame one datagram
    ViscaIp, // visca-ip://HOST[:PORT]: each VISCA message one datagram with its 8-byte header
};

// The URL scheme of each network kind. A [ports] value may write it in any case.
struct LineScheme {
    const char* name;
    LineKind kind;
};
inline constexpr LineScheme kLineSchemes[] = {
    {"tcp", LineKind::Tcp},
    {"rfc2217", LineKind::Rfc2217},
    {"udp", LineKind::Udp},
    {"visca-ip", LineKind::ViscaIp},
};

inline constexpr std::uint16_t kViscaIpDefaultPort = 52381;

struct LineAddress {
    LineKind kind = LineKind::Device;
    std::string value;      // as written in [ports]: the device, or the URL
    std::string host;       // network kinds: a name or an address; IPv6 without its brackets
    std::uint16_t port = 0; // network kinds: 1 to 65535
};

// Reads a [ports] value. A device path (/dev/ttyUSB0, or a bare name such as ttyUSB0 or COM4)
// is taken as it stands. A URL needs one of the schemes tcp, rfc2217, udp or visca-ip (any
// case), a host (IPv6 in brackets: tcp://[::1]:4001) and a port from 1 to 65535, which only
// visca-ip may leave out (52381). Anything else gives nothing, with `problem` set to
// BadLineAddress naming the value and what is wrong with it.
std::optional<LineAddress> ParseLineAddress(const std::string& value, SerialProblem& problem);

// "tcp", "rfc2217", "udp", "visca-ip"; "" for a device.
const char* LineSchemeName(LineKind kind) noexcept;
