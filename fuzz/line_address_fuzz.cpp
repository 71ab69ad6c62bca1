// ParseLineAddress on any text; the whole input is the [ports] value.
//
// Invariants:
// 1. It returns an address or nothing with a BadLineAddress problem that names the whole value
//    and says what is wrong; no exception, no crash.
// 2. An accepted value is kept as written; a network line has a host and a port from 1 to
//    65535, a device neither.
// 3. An address in brackets is taken exactly when the system's own reader (inet_pton) takes
//    it as IPv6, a zone after "%" apart; otherwise it is refused as not an IPv6 address.
// 4. A host of digits and dots is taken exactly when inet_pton takes it as IPv4.

#include "fuzz_check.h"
#include "line_address.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <arpa/inet.h>

namespace {

using fuzz::Quoted;

bool SystemReadsIpv6(const std::string& host)
{
    const auto percent = host.find('%');
    std::string address = host.substr(0, percent);
    if (percent != std::string::npos) {
        const std::string zone = host.substr(percent + 1);
        if (zone.empty() || !std::all_of(zone.begin(), zone.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'
                    || c == '.' || c == '_';
            }))
            return false;
    }
    in6_addr out{};
    return address.find('\0') == std::string::npos && ::inet_pton(AF_INET6, address.c_str(), &out) == 1;
}

bool SystemReadsIpv4(const std::string& host)
{
    in_addr out{};
    return ::inet_pton(AF_INET, host.c_str(), &out) == 1;
}

bool DigitsAndDots(const std::string& host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

bool KnownScheme(const std::string& scheme)
{
    std::string lower = scheme;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return std::any_of(std::begin(kLineSchemes), std::end(kLineSchemes), [&](const LineScheme& s) { return lower == s.name; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    const auto about = [&] { return " (value " + Quoted(value) + ")"; };
    SerialProblem problem;
    const auto address = ParseLineAddress(value, problem);

    // The host as written after a known "scheme://": in brackets, or up to the first colon.
    const auto schemeEnd = value.find("://");
    std::string bracketed, plain;
    bool inBrackets = false;
    if (schemeEnd != std::string::npos && KnownScheme(value.substr(0, schemeEnd))) {
        const std::string rest = value.substr(schemeEnd + 3);
        if (!rest.empty() && rest.front() == '[') {
            const auto close = rest.find(']');
            if (close != std::string::npos) {
                inBrackets = true;
                bracketed = rest.substr(1, close - 1);
            }
        } else {
            plain = rest.substr(0, rest.find(':'));
        }
    }

    if (!address) {
        FUZZ_CHECK(problem.fault == SerialFault::BadLineAddress, "a refusal is BadLineAddress" + about());
        FUZZ_CHECK(problem.line == value, "a refusal names the whole value" + about());
        FUZZ_CHECK(!problem.detail.empty(), "a refusal says what is wrong" + about());
        const bool notIpv6 = problem.detail == "\"" + bracketed + "\" is not an IPv6 address";
        FUZZ_CHECK(!inBrackets || notIpv6 != SystemReadsIpv6(bracketed),
                   "refused as not IPv6 exactly when the system does not read it so: " + Quoted(problem.detail) + about());
        if (!inBrackets && problem.detail.rfind("\"" + plain + "\" is not an IPv4 address", 0) == 0)
            FUZZ_CHECK(DigitsAndDots(plain) && !SystemReadsIpv4(plain), "refused as not IPv4, yet the system reads it" + about());
        if (!inBrackets && DigitsAndDots(plain) && SystemReadsIpv4(plain))
            FUZZ_CHECK(problem.detail.find("is not an IPv4 address") == std::string::npos,
                       "an address the system reads refused as not IPv4" + about());
        return 0;
    }

    FUZZ_CHECK(address->value == value, "the value is kept as written" + about());
    if (address->kind == LineKind::Device) {
        FUZZ_CHECK(address->host.empty() && address->port == 0, "a device has no host or port" + about());
        return 0;
    }
    FUZZ_CHECK(!address->host.empty() && address->port >= 1, "a network line has a host and a port" + about());
    if (inBrackets)
        FUZZ_CHECK(address->host == bracketed && SystemReadsIpv6(bracketed), "taken as IPv6, yet the system does not read it" + about());
    else if (DigitsAndDots(address->host))
        FUZZ_CHECK(SystemReadsIpv4(address->host), "taken as IPv4, yet the system does not read it" + about());
    return 0;
}
