// The run as JSON lines on the output (--json): one object per step, and at the end of a
// comparison one object with its differences.

#include "run_writer.h"

#include "frame_output.h"

namespace send {

namespace {

// {"pan":-1152,"tilt":0,"zoom":0,"focus":4096}: the axes the reading has.
std::string PositionJson(const decode::Position& p)
{
    std::string out;
    for (const decode::Axis a : {decode::Axis::Pan, decode::Axis::Tilt, decode::Axis::Zoom, decode::Axis::Focus})
        if (const auto v = p.Of(a))
            out += (out.empty() ? "{\"" : ",\"") + std::string(AxisName(a)) + "\":" + std::to_string(*v);
    return out.empty() ? "{}" : out + "}";
}

std::string Strings(const std::vector<std::string>& list)
{
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i ? "," : "") + decode::JsonString(list[i]);
    return out + "]";
}

std::string NotedJson(const std::vector<Noted>& list, const char* what)
{
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i)
        out += std::string(i ? "," : "") + "{\"entry\":" + decode::JsonString(list[i].entry) + ",\"" + what
            + "\":" + decode::JsonString(list[i].what) + "}";
    return out + "]";
}

class JsonWriter : public RunWriter {
public:
    explicit JsonWriter(std::FILE* out) : m_out(out) {}

    bool Step(const send::Step& step, const StepReport& r) override { return m_out.Write(StepJson(step, r)); }

    bool End(const RunEnd& end) override
    {
        const ComparisonEnd* c = end.comparison;
        if (!c)
            return true;
        return m_out.Write("{\"compared_with\":" + decode::JsonString(c->reference) + ",\"result\":"
                           + (c->differences.empty() ? "\"as the reference\"" : "\"differs\"")
                           + ",\"differences\":" + NotedJson(c->differences, "difference")
                           + ",\"not_compared\":" + NotedJson(c->notCompared, "why") + "}");
    }

    std::string Problem() const override { return m_out.Problem(); }

private:
    LineOutput m_out;
};

void AppendHeardJson(std::string& out, const char* key, const HeardList& heard)
{
    out += ",\"";
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < heard.Shown().size(); ++i) {
        const Heard& h = heard.Shown()[i];
        out += i ? ",{" : "{";
        out += "\"bytes\":" + decode::JsonString(h.bytes);
        out += ",\"kind\":" + decode::JsonString(h.kind);
        out += ",\"meaning\":" + decode::JsonString(h.meaning);
        if (h.sequence)
            out += ",\"sequence\":" + std::to_string(*h.sequence);
        if (!h.of.empty())
            out += ",\"step\":" + decode::JsonString(h.of);
        out += '}';
    }
    out += ']';
    if (heard.More() || heard.MoreBytes())
        out += ",\"" + std::string(key) + "_more\":{\"records\":" + std::to_string(heard.More())
            + ",\"bytes\":" + std::to_string(heard.MoreBytes()) + "}";
}

} // namespace

std::string StepJson(const Step& step, const StepReport& r)
{
    char number[48];
    std::string out = "{\"time_s\":";
    std::snprintf(number, sizeof number, "%.6f", static_cast<double>(r.startNs) / 1e9);
    out += number;
    out += ",\"step\":" + decode::JsonString(step.name);
    out += ",\"sent\":[";
    const std::vector<HexCommandText> sent = SentFrames(step);
    for (std::size_t i = 0; i < sent.size(); ++i)
        out += (i ? "," : "") + decode::JsonString(sent[i]);
    out += "]";
    AppendHeardJson(out, "answers", r.answers);
    if (!r.discarded.Empty())
        AppendHeardJson(out, "discarded", r.discarded);
    if (!r.ignored.Empty())
        AppendHeardJson(out, "ignored", r.ignored);
    if (!r.late.Empty())
        AppendHeardJson(out, "late", r.late);
    if (!r.events.empty()) {
        out += ",\"line_events\":[";
        for (std::size_t i = 0; i < r.events.size(); ++i)
            out += (i ? "," : "") + decode::JsonString(r.events[i]);
        out += "]";
    }
    if (r.onTheWayOut)
        out += ",\"on_the_way_out\":true";
    out += ",\"result\":" + decode::JsonString(OutcomeName(r.outcome));
    out += ",\"round_trip_ms\":";
    if (r.roundTripNs) {
        std::snprintf(number, sizeof number, "%.3f", static_cast<double>(*r.roundTripNs) / 1e6);
        out += number;
    } else {
        out += "null";
    }
    if (r.outcome == Outcome::LineLost || r.outcome == Outcome::NotSent)
        out += ",\"problem\":" + decode::JsonString(r.problem);
    if (r.position)
        out += ",\"position\":" + PositionJson(*r.position);
    if (r.before)
        out += ",\"compared_with\":" + PositionJson(*r.before);
    if (!r.verdict.empty())
        out += ",\"verdict\":" + decode::JsonString(r.verdict);
    if (r.compared) {
        out += ",\"comparison\":{\"same\":";
        out += r.differences.empty() ? "true" : "false";
        out += ",\"differences\":" + Strings(r.differences) + "}";
    } else if (!r.notCompared.empty()) {
        out += ",\"comparison\":{\"not_compared\":" + decode::JsonString(r.notCompared) + "}";
    }
    out += '}';
    return out;
}

std::unique_ptr<RunWriter> MakeJsonWriter(std::FILE* out)
{
    return std::make_unique<JsonWriter>(out);
}

} // namespace send
