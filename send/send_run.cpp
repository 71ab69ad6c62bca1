#include "send_run.h"

#include "frame_decoder.h"
#include "program_output.h"
#include "frame_output.h"
#include "reply.h"
#include "send_command.h"
#include "serial_error.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace send {

namespace {

using Clock = std::chrono::steady_clock;
using decode::LineFrame;
using decode::Reply;
using decode::ReplyKind;

enum class Outcome {
    CarriedOut,
    NoAnswerExpected,
    DeviceError,
    NoAnswer,
    Waited,
    LineLost,
    NotSent,  // the line cannot carry the step's frame (Modbus on a VISCA-over-IP line)
};

struct Heard {
    LineFrame frame;
    Reply reply;
};

struct StepReport {
    std::int64_t startNs = 0;             // since the run began
    std::vector<Heard> earlier;           // arrived before the step's frames were written
    std::vector<Heard> answers;
    Outcome outcome = Outcome::CarriedOut;
    std::optional<std::int64_t> roundTripNs;
    std::string problem;                  // the line was lost: why
};

// Every time a run reports counts from its start, in nanoseconds.
std::int64_t NsSince(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t - start).count();
}

bool IsFinal(ReplyKind kind)
{
    return kind != ReplyKind::NotAReply && kind != ReplyKind::ViscaAck;
}

bool IsFailure(ReplyKind kind)
{
    return kind == ReplyKind::ViscaError || kind == ReplyKind::ModbusException;
}

const char* KindName(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::NotAReply: return "not an answer";
    case ReplyKind::ViscaAck: return "ack";
    case ReplyKind::ViscaCompletion: return "completion";
    case ReplyKind::ViscaError: return "error";
    case ReplyKind::ViscaAddressReply: return "address";
    case ReplyKind::ViscaInquiryReply: return "inquiry answer";
    case ReplyKind::ModbusEcho: return "echo";
    case ReplyKind::ModbusReadReply: return "read answer";
    case ReplyKind::ModbusException: return "exception";
    }
    return "not an answer";
}

const char* OutcomeName(Outcome o)
{
    switch (o) {
    case Outcome::CarriedOut: return "carried out";
    case Outcome::NoAnswerExpected: return "no answer expected";
    case Outcome::DeviceError: return "error";
    case Outcome::NoAnswer: return "no answer";
    case Outcome::Waited: return "waited";
    case Outcome::LineLost: return "line lost";
    case Outcome::NotSent: return "not sent";
    }
    return "";
}

// The records of a frame the program itself wrote, as the decoder cuts them.
std::vector<LineFrame> RecordsOf(const HexCommandText& text)
{
    CommandFrame bytes;
    HexTextToBytes(text, bytes);
    std::vector<LineFrame> records;
    decode::FrameDecoder decoder([&](const LineFrame& f) { records.push_back(f); });
    decoder.Feed(bytes, 0);
    decoder.Flush();
    return records;
}

// Reads the line and cuts what arrives into records with the decoder, judging each
// against the questions still open, oldest first.
class Listener {
public:
    explicit Listener(CMSComm& comm, Clock::time_point start)
        : m_comm(comm), m_start(start), m_decoder([this](const LineFrame& f) { OnRecord(f); })
    {
    }

    // A question the step sends. The decoder hears it as well, so that it reads the answers
    // by the request or inquiry they follow, as on a line that carries both; not while a part
    // of an earlier answer waits for its rest.
    void Ask(const LineFrame& question)
    {
        m_questions.push_back(question);
        m_decoder.Hear(question.bytes(), SinceStart(Clock::now()));
    }
    bool Answered() const { return m_questions.empty(); }
    bool Failed() const { return m_failed; }
    std::optional<std::int64_t> FinalAnswerNs() const { return m_finalNs; }

    // Reads until every question has its answer or `deadline` passes; with `untilDeadline`
    // reads to the deadline whatever is answered. What is heard goes to `heard`. A part of
    // an answer waits for the rest however long the pause between them, up to the deadline.
    void Read(Clock::time_point deadline, bool untilDeadline, std::vector<Heard>& heard)
    {
        m_heard = &heard;
        while (untilDeadline || !Answered()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            const CommandFrame bytes = m_comm.TakeInput(static_cast<int>(left));
            if (!bytes.empty())
                m_decoder.Feed(bytes, SinceStart(Clock::now()));
        }
        m_heard = nullptr;
    }

    // What has arrived already, without waiting; a part that may still grow is kept.
    void Drain(std::vector<Heard>& heard)
    {
        m_heard = &heard;
        for (CommandFrame bytes = m_comm.TakeInput(0); !bytes.empty(); bytes = m_comm.TakeInput(0))
            m_decoder.Feed(bytes, SinceStart(Clock::now()));
        m_heard = nullptr;
    }

    // The time for answers is over: bytes kept are taken as they stand.
    void Flush(std::vector<Heard>& heard)
    {
        m_heard = &heard;
        m_decoder.Flush();
        m_heard = nullptr;
    }

    // Forgets the questions of the step before; bytes kept stay for the next step to read.
    void NextStep()
    {
        m_questions.clear();
        m_failed = false;
        m_finalNs.reset();
    }

private:
    std::int64_t SinceStart(Clock::time_point t) const { return NsSince(m_start, t); }

    void OnRecord(const LineFrame& frame)
    {
        const Reply reply = m_questions.empty() ? decode::ReadReply(frame)
                                               : decode::ReadReply(frame, m_questions.front().bytes());
        if (!m_questions.empty() && IsFinal(reply.kind)) {
            m_questions.pop_front();
            m_failed = m_failed || IsFailure(reply.kind);
            m_finalNs = frame.timeNs;
        }
        if (m_heard)
            m_heard->push_back({frame, reply});
    }

    CMSComm& m_comm;
    Clock::time_point m_start;
    decode::FrameDecoder m_decoder;
    std::deque<LineFrame> m_questions;
    std::vector<Heard>* m_heard = nullptr;
    bool m_failed = false;
    std::optional<std::int64_t> m_finalNs;
};

std::string HeardText(const std::vector<Heard>& heard)
{
    std::string text;
    for (const Heard& h : heard) {
        if (!text.empty())
            text += "; ";
        text += decode::BytesText(h.frame) + " " + h.reply.meaning;
    }
    return text;
}

std::string Millis(std::int64_t ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
    return text;
}

std::string TextLine(const Step& step, const StepReport& r, const RunOptions& options)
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
    if (!r.earlier.empty())
        line += "before it: " + HeardText(r.earlier) + " | ";
    if (!r.answers.empty())
        line += HeardText(r.answers) + "  ";
    switch (r.outcome) {
    case Outcome::CarriedOut: line += "[carried out in " + Millis(r.roundTripNs.value_or(0)) + "]"; break;
    case Outcome::NoAnswerExpected: line += "[no answer expected]"; break;
    case Outcome::DeviceError: line += "[ERROR in " + Millis(r.roundTripNs.value_or(0)) + "]"; break;
    case Outcome::NoAnswer:
        line += "[NO ANSWER within " + std::to_string(options.replyTimeoutMs) + " ms]";
        break;
    case Outcome::Waited: line += "[waited " + std::to_string(step.waitMs) + " ms]"; break;
    case Outcome::LineLost: line += "[LINE LOST: " + r.problem + "]"; break;
    case Outcome::NotSent: line += "[NOT SENT: " + r.problem + "]"; break;
    }
    return line;
}

void AppendHeardJson(std::string& out, const std::vector<Heard>& heard)
{
    out += '[';
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const Heard& h = heard[i];
        out += i ? ",{" : "{";
        out += "\"bytes\":" + decode::JsonString(decode::BytesText(h.frame));
        out += ",\"kind\":" + decode::JsonString(KindName(h.reply.kind));
        out += ",\"meaning\":" + decode::JsonString(h.reply.meaning);
        out += '}';
    }
    out += ']';
}

std::string JsonLine(const Step& step, const StepReport& r)
{
    char number[48];
    std::string out = "{\"time_s\":";
    std::snprintf(number, sizeof number, "%.6f", static_cast<double>(r.startNs) / 1e9);
    out += number;
    out += ",\"step\":" + decode::JsonString(step.name);
    out += ",\"sent\":[";
    for (std::size_t i = 0; i < step.frames.size(); ++i)
        out += (i ? "," : "") + decode::JsonString(step.frames[i]);
    out += "],\"answers\":";
    AppendHeardJson(out, r.answers);
    if (!r.earlier.empty()) {
        out += ",\"before\":";
        AppendHeardJson(out, r.earlier);
    }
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
    out += '}';
    return out;
}

StepReport RunStep(const Step& step, CMSComm& comm, Listener& listener, const RunOptions& options,
                   Clock::time_point start)
{
    StepReport r;
    const auto begin = Clock::now();
    r.startNs = NsSince(start, begin);
    listener.NextStep();
    listener.Drain(r.earlier);
    if (step.waitMs >= 0) {
        listener.Read(begin + std::chrono::milliseconds(step.waitMs), true, r.answers);
        r.outcome = Outcome::Waited;
        return r;
    }
    for (const HexCommandText& text : step.frames)
        for (const LineFrame& record : RecordsOf(text))
            if (decode::IsQuestion(record))
                listener.Ask(record);
    const bool expectAnswer = !listener.Answered();
    const auto sent = Clock::now();
    if (step.frames.size() == 2)
        SendHexCommandPair(comm, step.frames[0], step.frames[1]);
    else if (step.frames.size() == 1)
        SendHexCommand(comm, step.frames[0]);
    if (!expectAnswer) {
        r.outcome = Outcome::NoAnswerExpected;
        return r;
    }
    listener.Read(Clock::now() + std::chrono::milliseconds(options.replyTimeoutMs), false, r.answers);
    if (!listener.Answered())
        listener.Flush(r.answers);  // a cut-off answer is shown as it stands
    r.outcome = listener.Failed() ? Outcome::DeviceError : listener.Answered() ? Outcome::CarriedOut : Outcome::NoAnswer;
    if (const auto finalNs = listener.FinalAnswerNs(); finalNs && r.outcome != Outcome::NoAnswer)
        r.roundTripNs = *finalNs - NsSince(start, sent);
    return r;
}

} // namespace

int RunSteps(const std::vector<Step>& steps, CMSComm& comm, const RunOptions& options, std::FILE* out)
{
    const auto start = Clock::now();
    Listener listener(comm, start);
    for (const Step& step : steps) {
        StepReport r;
        try {
            r = RunStep(step, comm, listener, options, start);
        } catch (const SerialError& e) {
            r.startNs = NsSince(start, Clock::now());
            r.outcome = e.Problem().fault == SerialFault::NotViscaMessages ? Outcome::NotSent : Outcome::LineLost;
            r.problem = e.what();
        }
        const std::string line = (options.json ? JsonLine(step, r) : TextLine(step, r, options)) + "\n";
        std::fputs(line.c_str(), out);
        // A report that is cut short must not read as a verdict.
        if (!cli::Flushed(out)) {
            std::fprintf(stderr, "brenlo-send: cannot write the output: %s\n", std::strerror(errno));
            return kOutputFailed;
        }
        switch (r.outcome) {
        case Outcome::LineLost:
            std::fprintf(stderr, "brenlo-send: the line was lost: %s\n", r.problem.c_str());
            return kLineFailed;
        case Outcome::NotSent:
            std::fprintf(stderr, "brenlo-send: %s: %s\n", step.name.c_str(), r.problem.c_str());
            return kLineFailed;
        case Outcome::DeviceError: return kDeviceError;
        case Outcome::NoAnswer: return kNoAnswer;
        default: break;
        }
    }
    return kCarriedOut;
}

} // namespace send
