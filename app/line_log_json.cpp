#include "line_log_json.h"

#include "frame_output.h"

#include <QDateTime>

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace line_log {

namespace {

// The verdict's word in the JSON form, for scripts.
const char* JsonVerdict(CLineLog::Verdict v)
{
    using Verdict = CLineLog::Verdict;
    switch (v) {
    case Verdict::None: return nullptr;
    case Verdict::NoAnswerExpected: return "no answer expected";
    case Verdict::Waiting: return "waiting";
    case Verdict::Ack: return "ack";
    case Verdict::Completion: return "completion";
    case Verdict::Answer: return "answer";
    case Verdict::Error: return "error";
    case Verdict::NoAnswer: return "no answer";
    case Verdict::BadCheck: return "check failed";
    }
    return nullptr;
}

const char* JsonEvent(CLineLog::Event e)
{
    using E = CLineLog::Event;
    switch (e) {
    case E::None: return "";
    case E::Connected: return "connected";
    case E::ConnectFailed: return "connect failed";
    case E::Disconnected: return "disconnected";
    case E::SpeedChanged: return "speed changed";
    case E::SendFailed: return "send failed";
    case E::LineLost: return "line lost";
    case E::RecordingFailed: return "recording failed";
    }
    return "";
}

// `ns` in seconds with `decimals` digits after the point, as printf's "%.6f" of the double
// ns / 1e9 writes it (std::to_chars rounds as printf does).
void AppendSeconds(std::string& out, std::int64_t ns, int decimals)
{
    char number[48];  // room for the 11 digits before the point that 64 bits of ns have at most
    out.append(number, std::to_chars(number, number + sizeof number, static_cast<double>(ns) / 1e9,
                                     std::chars_format::fixed, decimals).ptr);
}

} // namespace

void WallClockTexts::For(std::int64_t wallMs)
{
    const std::int64_t s = wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000;
    if (s == second)
        return;
    second = s;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(s);
    iso = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
    plain = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    const int offsetS = at.offsetFromUtc();
    char o[16];
    std::snprintf(o, sizeof o, "%c%02d:%02d", offsetS < 0 ? '-' : '+', std::abs(offsetS) / 3600, std::abs(offsetS) / 60 % 60);
    offset = o;
}

void WallClockTexts::AppendMillis(std::string& out, std::int64_t wallMs)
{
    const int ms = static_cast<int>(((wallMs % 1000) + 1000) % 1000);
    const char digits[4] = {'.', static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                            static_cast<char>('0' + ms % 10)};
    out.append(digits, sizeof digits);
}

std::string WallClockTexts::Millis(std::int64_t wallMs)
{
    std::string m;
    AppendMillis(m, wallMs);
    return m;
}

void WallClockTexts::AppendIso(std::string& out, std::int64_t wallMs)
{
    For(wallMs);
    out += iso;
    AppendMillis(out, wallMs);
    out += offset;
}

JsonParts JsonPartsOf(const decode::LineFrame& frame, bool sent, CLineLog::Verdict verdict, std::string_view reply,
                      bool late, bool unsettled)
{
    JsonParts parts;
    decode::AppendJsonFrameFields(parts.frame, frame);
    if (sent)
        parts.verdict += ",\"sent\":true";
    if (const char* word = JsonVerdict(verdict)) {
        parts.judged = true;
        parts.verdict += ",\"verdict\":";
        decode::AppendJsonString(parts.verdict, word);
        if (!reply.empty()) {
            parts.verdict += ",\"reply\":";
            decode::AppendJsonString(parts.verdict, reply);
        }
        if (late)
            parts.flags += ",\"late\":true";
        if (unsettled)
            parts.flags += ",\"settles_nothing\":true";
    }
    return parts;
}


void AppendFrameJson(std::string& out, const JsonParts& parts, const JsonTimes& t, WallClockTexts& clock)
{
    decode::AppendJsonTimes(out, t.timeNs, t.gapNs);
    out += parts.frame;
    out += ",\"wall_time\":\"";
    clock.AppendIso(out, t.wallMs);
    out += '"';
    out += parts.verdict;
    if (parts.judged) {
        if (t.roundTripNs) {
            out += ",\"round_trip_ms\":";
            AppendSeconds(out, *t.roundTripNs * 1000, 3);
        }
        out += parts.flags;
        if (t.questionTimeNs) {
            out += ",\"question_time_s\":";
            AppendSeconds(out, *t.questionTimeNs, 6);
        }
    }
    out += '}';
}

void AppendEventJson(std::string& out, CLineLog::Event event, std::string_view text, const JsonTimes& t,
                     WallClockTexts& clock)
{
    out += "{\"time_s\":";
    AppendSeconds(out, t.timeNs, 6);
    out += ",\"wall_time\":\"";
    clock.AppendIso(out, t.wallMs);
    out += "\",\"gap_ms\":";
    if (t.gapNs)
        AppendSeconds(out, *t.gapNs * 1000, 3);
    else
        out += "null";
    out += ",\"event\":";
    decode::AppendJsonString(out, JsonEvent(event));
    out += ",\"text\":";
    decode::AppendJsonString(out, text);
    out += '}';
}

} // namespace line_log
