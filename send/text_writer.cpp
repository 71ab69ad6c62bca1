// The run as text lines on the output: one per step, and at the end of a comparison its
// differences.

#include "run_writer.h"

#include <cerrno>
#include <cstring>

namespace send {

namespace {

std::string Seq(const Heard& h)
{
    return h.sequence ? " (seq " + std::to_string(*h.sequence) + ")" : std::string();
}

std::string HeardText(const HeardList& heard)
{
    std::string text;
    for (const Heard& h : heard.Shown()) {
        if (!text.empty())
            text += "; ";
        text += h.bytes + " " + h.meaning + Seq(h) + (h.of.empty() ? "" : " for " + h.of);
    }
    if (heard.More())
        text += "; and " + std::to_string(heard.More()) + " more records (" + std::to_string(heard.MoreBytes()) + " bytes)";
    else if (heard.MoreBytes())
        text += "; and " + std::to_string(heard.MoreBytes()) + " more bytes";
    return text;
}

std::string Millis(std::int64_t ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
    return text;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : "; ") + p;
    return text;
}

class TextWriter : public RunWriter {
public:
    TextWriter(std::FILE* out, int replyTimeoutMs) : m_out(out), m_replyTimeoutMs(replyTimeoutMs) {}

    bool Step(const send::Step& step, const StepReport& r) override { return m_out.Write(StepText(step, r, m_replyTimeoutMs)); }

    bool End(const RunEnd& end) override
    {
        const ComparisonEnd* c = end.comparison;
        if (!c)
            return true;
        std::string text = "compared with " + c->reference + ": ";
        if (c->differences.empty())
            text += "answers as the reference does";
        else
            text += std::to_string(c->differences.size()) + (c->differences.size() == 1 ? " difference" : " differences");
        for (const Noted& d : c->differences)
            text += "\n  " + d.entry + ": " + d.what;
        if (!c->notCompared.empty())
            text += "\nnot compared: " + std::to_string(c->notCompared.size()) + (c->notCompared.size() == 1 ? " entry" : " entries");
        for (const Noted& n : c->notCompared)
            text += "\n  " + n.entry + ": " + n.what;
        return m_out.Write(text);
    }

    std::string Problem() const override { return m_out.Problem(); }

private:
    LineOutput m_out;
    int m_replyTimeoutMs;
};

} // namespace

bool LineOutput::Write(const std::string& text)
{
    if (!m_problem.empty())
        return false;
    const std::string line = text + "\n";
    if (std::fputs(line.c_str(), m_out) >= 0 && std::fflush(m_out) == 0)
        return true;
    m_problem = std::strerror(errno);
    return false;
}

std::string StepText(const Step& step, const StepReport& r, int replyTimeoutMs)
{
    char head[64];
    std::snprintf(head, sizeof head, "%9.4f s  ", static_cast<double>(r.startNs) / 1e9);
    std::string line = head;
    std::string name = step.name;
    if (name.size() < 16)
        name.resize(16, ' ');
    std::string sent = FramesText(step);
    if (sent.size() < 26)
        sent.resize(26, ' ');
    line += name + "  " + sent + "  ";
    if (!r.discarded.Empty())
        line += "discarded: " + HeardText(r.discarded) + " | ";
    if (!r.answers.Empty())
        line += HeardText(r.answers) + "  ";
    if (!r.ignored.Empty())
        line += "ignored: " + HeardText(r.ignored) + "  ";
    if (!r.late.Empty())
        line += "late: " + HeardText(r.late) + "  ";
    for (const std::string& e : r.events)
        line += "(" + e + ")  ";
    if (r.onTheWayOut)
        line += "(on the way out)  ";
    if (r.position)
        line += "at " + PositionText(*r.position) + "  ";
    const std::string verdict = r.verdict.empty() ? "" : ": " + r.verdict;
    switch (r.outcome) {
    case Outcome::CarriedOut: line += "[carried out in " + Millis(r.roundTripNs.value_or(0)) + verdict + "]"; break;
    case Outcome::NoAnswerExpected: line += "[no answer expected]"; break;
    case Outcome::DeviceError: line += "[ERROR in " + Millis(r.roundTripNs.value_or(0)) + verdict + "]"; break;
    case Outcome::NoAnswer: line += "[NO ANSWER within " + std::to_string(replyTimeoutMs) + " ms" + verdict + "]"; break;
    case Outcome::Waited: line += "[waited " + std::to_string(step.waitMs) + " ms]"; break;
    case Outcome::LineLost: line += "[LINE LOST: " + r.problem + "]"; break;
    case Outcome::NotSent: line += "[NOT SENT: " + r.problem + "]"; break;
    case Outcome::Interrupted: line += "[INTERRUPTED]"; break;
    case Outcome::NotAsExpected: line += "[NOT AS EXPECTED" + verdict + "]"; break;
    }
    if (r.compared)
        line += r.differences.empty() ? "  [same as the reference]" : "  [DIFFERS: " + Joined(r.differences) + "]";
    else if (!r.notCompared.empty())
        line += "  [not compared: " + r.notCompared + "]";
    return line;
}

std::unique_ptr<RunWriter> MakeTextWriter(std::FILE* out, int replyTimeoutMs)
{
    return std::make_unique<TextWriter>(out, replyTimeoutMs);
}

} // namespace send
