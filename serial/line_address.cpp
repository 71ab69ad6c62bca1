#include "line_address.h"

#include "equal_no_case.h"
#include "whole_number.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool IsDevicePath(std::string_view v)
{
    if (v.empty() || std::any_of(v.begin(), v.end(), [](char c) {
            return std::iscntrl(static_cast<unsigned char>(c)) || c == ' ';
        }))
        return false;
    if (v.front() == '/')
        return true;
#ifdef _WIN32
    if (v.front() == '\\')
        return true;
#endif
    // A bare device name; Qt SerialPort finds ttyUSB0 under /dev and COM4 among the ports.
    return std::all_of(v.begin(), v.end(), IsNameChar);
}

bool IsDecimal(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Four numbers from 0 to 255 between dots. A leading zero is refused: some readers take
// 010 for octal 8, others for 10.
bool IsIpv4(std::string_view h)
{
    for (int part = 0; part < 4; ++part) {
        const auto dot = h.find('.');
        if ((part < 3) == (dot == std::string_view::npos))
            return false;
        const std::string_view number = h.substr(0, dot);
        if (!IsDecimal(number) || (number.size() > 1 && number.front() == '0') || !WholeNumber(number, 0, 255))
            return false;
        h.remove_prefix(part < 3 ? dot + 1 : h.size());
    }
    return true;
}

// Up to eight groups of one to four hexadecimal digits between colons, one "::" standing for
// one or more groups of zeros, the last two groups possibly written as an IPv4 address, and
// after "%" the name of a zone (fe80::1%eth0).
bool IsIpv6(std::string_view h)
{
    if (const auto percent = h.find('%'); percent != std::string_view::npos) {
        const std::string_view zone = h.substr(percent + 1);
        if (zone.empty() || !std::all_of(zone.begin(), zone.end(), IsNameChar))
            return false;
        h = h.substr(0, percent);
    }
    int groups = 0;
    bool gap = false;
    if (h.substr(0, 2) == "::") {
        gap = true;
        h.remove_prefix(2);
    }
    while (!h.empty()) {
        const auto colon = h.find(':');
        const std::string_view group = h.substr(0, colon);
        if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
            if (!IsIpv4(group))
                return false;
            groups += 2;
            break;
        }
        if (group.empty() || group.size() > 4
            || !std::all_of(group.begin(), group.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return false;
        ++groups;
        if (colon == std::string_view::npos)
            break;
        h.remove_prefix(colon + 1);
        if (!h.empty() && h.front() == ':') {
            if (gap)
                return false;
            gap = true;
            h.remove_prefix(1);
        } else if (h.empty()) {
            return false; // a single colon at the end
        }
    }
    return gap ? groups <= 7 : groups == 8;
}

// What is wrong with a host written without brackets, or "" when nothing is: a name of
// letters, digits, hyphens and underscores in parts between dots, or an IPv4 address. A host
// of digits and dots alone is an address, never a name.
std::string HostFault(std::string_view h)
{
    const std::string quoted = "\"" + std::string(h) + "\"";
    if (!std::all_of(h.begin(), h.end(), IsNameChar))
        return quoted + " is not a host name or address";
    if (std::all_of(h.begin(), h.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
        if (IsIpv4(h))
            return {};
        return quoted + " is not an IPv4 address: four numbers from 0 to 255, e.g. 192.168.1.20";
    }
    std::string_view name = h;
    if (name.back() == '.') // a fully qualified name may end with its root's dot
        name.remove_suffix(1);
    if (name.size() > 253)
        return quoted + " is not a host name: it is longer than 253 characters";
    for (;;) {
        const auto dot = name.find('.');
        const std::string_view part = name.substr(0, dot);
        if (part.empty())
            return quoted + " is not a host name: a part between dots is empty";
        if (part.size() > 63)
            return quoted + " is not a host name: a part between dots is longer than 63 characters";
        if (part.front() == '-' || part.back() == '-')
            return quoted + " is not a host name: a part between dots begins or ends with a hyphen";
        if (dot == std::string_view::npos)
            return {};
        name.remove_prefix(dot + 1);
    }
}

std::optional<LineAddress> Bad(const std::string& value, SerialProblem& problem, std::string why)
{
    problem = {SerialFault::BadLineAddress, value, std::move(why), 0, {}};
    return std::nullopt;
}

} // namespace

const char* LineSchemeName(LineKind kind) noexcept
{
    for (const LineScheme& s : kLineSchemes)
        if (s.kind == kind)
            return s.name;
    return "";
}

std::optional<LineAddress> ParseLineAddress(const std::string& value, SerialProblem& problem)
{
    const std::string_view v(value);
    const auto schemeEnd = v.find("://");
    if (schemeEnd == std::string_view::npos) {
        if (IsDevicePath(v))
            return LineAddress{LineKind::Device, value, {}, 0};
        if (v.find(':') != std::string_view::npos)
            return Bad(value, problem, "a network line is written as a URL, e.g. tcp://HOST:PORT");
        return Bad(value, problem, "expected a device such as /dev/ttyUSB0 or a URL such as tcp://HOST:PORT");
    }

    const std::string_view scheme = v.substr(0, schemeEnd);
    const auto known = std::find_if(std::begin(kLineSchemes), std::end(kLineSchemes),
                                    [&](const LineScheme& s) { return EqualNoCase(scheme, s.name); });
    if (known == std::end(kLineSchemes))
        return Bad(value, problem, "unknown scheme \"" + std::string(scheme) + "\"; use tcp, rfc2217, udp or visca-ip");
    LineAddress a{known->kind, value, {}, 0};

    std::string_view rest = v.substr(schemeEnd + 3);
    std::string_view portText;
    bool hasPort = false;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos)
            return Bad(value, problem, "the IPv6 address has no closing bracket");
        const std::string_view host = rest.substr(1, close - 1);
        if (!IsIpv6(host))
            return Bad(value, problem, "\"" + std::string(host) + "\" is not an IPv6 address");
        a.host = std::string(host);
        rest.remove_prefix(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return Bad(value, problem, "only \":PORT\" may follow the host");
            portText = rest.substr(1);
            hasPort = true;
        }
    } else {
        const auto colon = rest.find(':');
        const std::string_view host = rest.substr(0, colon);
        if (colon != std::string_view::npos && rest.find(':', colon + 1) != std::string_view::npos)
            return Bad(value, problem, "an IPv6 address goes in brackets, e.g. tcp://[::1]:4001");
        if (host.empty())
            return Bad(value, problem, "the host is missing");
        if (std::string fault = HostFault(host); !fault.empty())
            return Bad(value, problem, std::move(fault));
        a.host = std::string(host);
        if (colon != std::string_view::npos) {
            portText = rest.substr(colon + 1);
            hasPort = true;
        }
    }

    if (!hasPort) {
        if (a.kind != LineKind::ViscaIp)
            return Bad(value, problem, std::string("the port is missing, e.g. ") + known->name + "://" + value.substr(schemeEnd + 3) + ":4001");
        a.port = kViscaIpDefaultPort;
        return a;
    }
    const auto port = WholeNumber(portText, 1, 65535);
    if (!port)
        return Bad(value, problem, "the port must be a number from 1 to 65535");
    a.port = static_cast<std::uint16_t>(*port);
    return a;
}
