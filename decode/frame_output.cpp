#include "frame_output.h"

#include "frame_meaning.h"
#include "hex_command.h"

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

std::string ChecksText(const LineFrame& frame)
{
    std::string text;
    for (const CheckResult& c : frame.checkResults()) {
        text += text.empty() ? "[" : ", ";
        text += CheckLabel(c.kind);
        text += c.ok ? " ok" : " MISMATCH: expected " + CheckValueText(c.kind, c.expected);
    }
    return text.empty() ? text : text + "]";
}

void AppendJsonString(std::string& out, const std::string& s)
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

} // namespace

std::string JsonString(const std::string& s)
{
    std::string out;
    AppendJsonString(out, s);
    return out;
}

std::string BytesText(const LineFrame& frame) { return BytesToHexText(frame.bytes()); }

void AppendTextLine(std::string& line, const LineFrame& frame, std::optional<std::int64_t> gapNs)
{
    char head[64];
    const double seconds = static_cast<double>(frame.timeNs) / 1e9;
    if (gapNs)
        std::snprintf(head, sizeof head, "%9.4f s %+7.1f ms  %-8s  ", seconds,
                      static_cast<double>(*gapNs) / 1e6, ProtocolLabel(frame.protocol));
    else
        std::snprintf(head, sizeof head, "%9.4f s %7s ms  %-8s  ", seconds, "-", ProtocolLabel(frame.protocol));
    line += head;
    const std::size_t bytesAt = line.size();
    line += BytesText(frame);
    if (line.size() - bytesAt < kBytesColumn)
        line.resize(bytesAt + kBytesColumn, ' ');
    line += "  ";
    line += DescribeFrame(frame);
    const std::string checks = ChecksText(frame);
    if (!checks.empty())
        line.append("  ").append(checks);
}

std::string FormatTextLine(const LineFrame& frame, std::optional<std::int64_t> gapNs)
{
    std::string line;
    AppendTextLine(line, frame, gapNs);
    return line;
}

std::string FormatJsonLine(const LineFrame& frame, std::optional<std::int64_t> gapNs)
{
    char number[48];
    std::string out = "{\"time_s\":";
    std::snprintf(number, sizeof number, "%.6f", static_cast<double>(frame.timeNs) / 1e9);
    out += number;
    out += ",\"gap_ms\":";
    if (gapNs) {
        std::snprintf(number, sizeof number, "%.3f", static_cast<double>(*gapNs) / 1e6);
        out += number;
    } else {
        out += "null";
    }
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
    out += ",\"meaning\":";
    AppendJsonString(out, DescribeFrame(frame));
    out += '}';
    return out;
}

} // namespace decode
