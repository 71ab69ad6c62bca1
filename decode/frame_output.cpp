#include "frame_output.h"

#include "frame_meaning.h"
#include "hex_command.h"

#include <algorithm>
#include <cstdio>

namespace decode {

namespace {

constexpr std::size_t kBytesColumn = 26;  // room for the nine bytes of a pan/tilt drive

// A check value as it stands on the line: one byte, or a CRC low byte first.
std::string CheckValueText(CheckKind kind, std::uint16_t v)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    return BytesToHexText({bytes, kind == CheckKind::ModbusCrc ? 2u : 1u});
}

// A frame read two ways (PELCO-P's check byte) is sound by either: the readings that hold are
// shown then, and every reading only when none holds.
std::string ChecksText(const LineFrame& frame)
{
    const auto checks = frame.checkResults();
    const bool anyHolds = std::any_of(checks.begin(), checks.end(), [](const CheckResult& c) { return c.ok; });
    std::string text;
    for (const CheckResult& c : checks) {
        if (anyHolds && !c.ok)
            continue;
        text += text.empty() ? "[" : ", ";
        text += CheckLabel(c.kind);
        text += c.ok ? " ok" : " MISMATCH: expected " + CheckValueText(c.kind, c.expected);
    }
    return text.empty() ? text : text + "]";
}

// `ns` in units of `unitNs` (a power of ten), rounded half away from zero, as a decimal number
// with `decimals` digits after the point: 12'345'600'000 ns in units of 100'000 ns with four
// decimals is "12.3456". Right-aligned in `width` characters; `plus` puts "+" before a number
// that is not negative. Integer arithmetic throughout: printf's floating-point formatting was
// most of what a record cost to print.
void AppendFixed(std::string& out, std::int64_t ns, std::int64_t unitNs, int decimals, std::size_t width, bool plus)
{
    const bool negative = ns < 0;
    // The magnitude, from an unsigned value so that the most negative time has one too.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
    const auto unit = static_cast<std::uint64_t>(unitNs);
    std::uint64_t units = magnitude / unit + (magnitude % unit >= unit - unit / 2 ? 1 : 0);
    char digits[32];
    char* end = digits + sizeof digits;
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    do {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (negative)
        *--p = '-';
    else if (plus)
        *--p = '+';
    const auto length = static_cast<std::size_t>(end - p);
    if (length < width)
        out.append(width - length, ' ');
    out.append(p, length);
}

} // namespace

void AppendJsonString(std::string& out, std::string_view s)
{
    out += '"';
    for (const char ch : s) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += ch;
        }
    }
    out += '"';
}

std::string JsonString(const std::string& s)
{
    std::string out;
    AppendJsonString(out, s);
    return out;
}

std::string BytesText(const LineFrame& frame) { return BytesToHexText(frame.bytes()); }

std::string MeaningText(const LineFrame& frame)
{
    std::string text = DescribeFrame(frame);
    const std::string checks = ChecksText(frame);
    if (!checks.empty())
        text.append("  ").append(checks);
    return text;
}

void AppendTextLine(std::string& line, const LineFrame& frame, std::optional<std::int64_t> gapNs)
{
    // "%9.4f s %+7.1f ms  %-8s  ": seconds to 0.1 ms, the gap to 0.1 ms, the protocol.
    AppendFixed(line, frame.timeNs, 100'000, 4, 9, false);
    line += " s ";
    if (gapNs)
        AppendFixed(line, *gapNs, 100'000, 1, 7, true);
    else
        line += "      -";
    line += " ms  ";
    const std::size_t labelAt = line.size();
    line += ProtocolLabel(frame.protocol);
    if (line.size() - labelAt < 8)
        line.resize(labelAt + 8, ' ');
    line += "  ";
    const std::size_t bytesAt = line.size();
    line += BytesText(frame);
    if (line.size() - bytesAt < kBytesColumn)
        line.resize(bytesAt + kBytesColumn, ' ');
    line += "  ";
    line += MeaningText(frame);
}

std::string FormatTextLine(const LineFrame& frame, std::optional<std::int64_t> gapNs)
{
    std::string line;
    AppendTextLine(line, frame, gapNs);
    return line;
}

std::string FormatJsonLine(const LineFrame& frame, std::optional<std::int64_t> gapNs)
{
    std::string out;
    AppendJsonTimes(out, frame.timeNs, gapNs);
    AppendJsonFrameFields(out, frame);
    out += '}';
    return out;
}

void AppendJsonTimes(std::string& out, std::int64_t timeNs, std::optional<std::int64_t> gapNs)
{
    // Seconds to the microsecond, the gap in milliseconds to the microsecond.
    out += "{\"time_s\":";
    AppendFixed(out, timeNs, 1'000, 6, 0, false);
    out += ",\"gap_ms\":";
    if (gapNs) {
        AppendFixed(out, *gapNs, 1'000, 3, 0, false);
    } else {
        out += "null";
    }
}

void AppendJsonFrameFields(std::string& out, const LineFrame& frame)
{
    out += ",\"protocol\":";
    AppendJsonString(out, ProtocolLabel(frame.protocol));
    out += ",\"bytes\":";
    AppendJsonString(out, BytesText(frame));
    out += ",\"checks\":[";
    bool first = true;
    for (const CheckResult& c : frame.checkResults()) {
        out += first ? "{\"check\":" : ",{\"check\":";
        first = false;
        AppendJsonString(out, CheckLabel(c.kind));
        out += c.ok ? ",\"ok\":true,\"expected\":" : ",\"ok\":false,\"expected\":";
        AppendJsonString(out, CheckValueText(c.kind, c.expected));
        out += ",\"found\":";
        AppendJsonString(out, CheckValueText(c.kind, c.found));
        out += '}';
    }
    out += ']';
    if (frame.protocol == LineProtocol::Unknown && frame.unfinished != LineProtocol::Unknown) {
        out += ",\"incomplete\":";
        AppendJsonString(out, ProtocolLabel(frame.unfinished));
    }
    if (frame.skipped != 0)
        out.append(",\"skipped_bytes\":").append(std::to_string(frame.skipped));
    out += ",\"meaning\":";
    AppendJsonString(out, DescribeFrame(frame));
}

} // namespace decode
