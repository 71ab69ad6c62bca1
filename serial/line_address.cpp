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

// The host's IPv6 text, checked only for the characters an address (with a zone) may hold;
// the socket layer reads the address itself.
bool LooksLikeIpv6(std::string_view h)
{
    return h.find(':') != std::string_view::npos && std::all_of(h.begin(), h.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == '%'
                   || IsNameChar(c);
           });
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
        if (!LooksLikeIpv6(host))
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
        if (!std::all_of(host.begin(), host.end(), IsNameChar))
            return Bad(value, problem, "\"" + std::string(host) + "\" is not a host name or address");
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
