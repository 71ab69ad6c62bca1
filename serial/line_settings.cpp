#include "line_settings.h"

#include "serial_error.h"
#include "trim_blanks.h"
#include "whole_number.h"

#include <utility>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Reject(const std::string& text, const std::string& why)
{
    SerialProblem p;
    p.fault = SerialFault::BadLineSettings;
    p.detail = text;
    p.why = why;
    throw SerialError(std::move(p));
}

} // namespace

LineSettings ParseLineSettings(const std::string& text)
{
    std::vector<std::string_view> fields;
    std::string_view rest(text);
    for (;;) {
        const auto comma = rest.find(',');
        fields.push_back(TrimBlanks(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (fields.size() != 4)
        Reject(text, "expected baud rate, parity, data bits and stop bits separated by commas, "
                     "for example \"9600,n,8,1\".");

    LineSettings s;
    const auto baud = WholeNumber(fields[0], kLowestBaud, kHighestBaud);
    if (!baud)
        Reject(text, "the baud rate must be a whole number such as 2400 or 9600.");
    s.baud = *baud;

    const char p = fields[1].size() == 1 ? fields[1][0] : '\0';
    switch (p) {
    case 'n': case 'N': s.parity = 'n'; break;
    case 'e': case 'E': s.parity = 'e'; break;
    case 'o': case 'O': s.parity = 'o'; break;
    case 'm': case 'M': s.parity = 'm'; break;
    case 's': case 'S': s.parity = 's'; break;
    default:
        Reject(text, "the parity must be one of the letters n (none), e (even), o (odd), m (mark) or s (space).");
    }

    const auto dataBits = WholeNumber(fields[2], 5, 8);
    if (!dataBits)
        Reject(text, "the data bits must be 5, 6, 7 or 8.");
    s.dataBits = *dataBits;

    if (fields[3] == "1")
        s.stopTenths = 10;
    else if (fields[3] == "1.5")
        s.stopTenths = 15;
    else if (fields[3] == "2")
        s.stopTenths = 20;
    else
        Reject(text, "the stop bits must be 1, 1.5 or 2.");
    return s;
}

namespace {

std::string StopBitsText(int tenths)
{
    return tenths == 15 ? "1.5" : tenths == 20 ? "2" : "1";
}

} // namespace

std::string LineSettingsText(const LineSettings& s)
{
    return std::to_string(s.baud) + "," + s.parity + "," + std::to_string(s.dataBits) + ","
        + StopBitsText(s.stopTenths);
}

std::string LineSettingsShortText(const LineSettings& s)
{
    const char parity = static_cast<char>(s.parity - 'a' + 'A');
    return std::to_string(s.baud) + " " + std::to_string(s.dataBits) + parity + StopBitsText(s.stopTenths);
}
