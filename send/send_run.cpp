#include "send_run.h"

#include "early_end.h"
#include "inquiry_tables.h"
#include "line_address.h"
#include "listener.h"
#include "numbered_line.h"
#include "program_output.h"
#include "reply.h"
#include "report_compare.h"
#include "report_making.h"
#include "send_command.h"
#include "serial_error.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace send {

namespace {

using decode::LineFrame;
using Cut = Listener::Cut;

CommandFrame Bytes(const HexCommandText& text)
{
    CommandFrame b;
    HexTextToBytes(text, b);
    return b;
}

CommandFrame Bytes(const LineFrame& frame) { return {frame.bytes().begin(), frame.bytes().end()}; }

bool Succeeded(Outcome o) { return o == Outcome::CarriedOut || o == Outcome::NoAnswerExpected || o == Outcome::Waited; }

// Writes `frames` (one, or a click pair) and reads until every question in them has its
// answer or the reply time passes. `close`: what got no answer is closed, not kept for late
// answers (listener.h).
Outcome Ask(CMSComm& comm, Listener& listener, const std::vector<HexCommandText>& frames, const RunOptions& options,
            bool close)
{
    std::vector<LineFrame> questions;
    for (const HexCommandText& text : frames)
        for (const LineFrame& record : RecordsOf(text))
            if (decode::IsQuestion(record))
                questions.push_back(record);
    if (frames.size() == 2)
        SendHexCommandPair(comm, frames[0], frames[1]);
    else if (frames.size() == 1)
        SendHexCommand(comm, frames[0]);
    listener.Sent(questions);
    if (!listener.Asked())
        return Outcome::NoAnswerExpected;
    // The reply time counts from the step's last frame.
    const Cut cut = listener.Read(Clock::now() + std::chrono::milliseconds(options.replyTimeoutMs), false);
    listener.EndStep(close);
    return listener.Failed() ? Outcome::DeviceError
        : listener.Answered() ? Outcome::CarriedOut
        : cut == Cut::No      ? Outcome::NoAnswer
                              : Outcome::Interrupted;
}

// The step's messages whose question is one of its inquiries, read as a position; the first
// inquiry whose answer gives none (it had none, or an error), in `unread`.
decode::Position ReadingOf(const Step& step, const StepReport& r, std::string& unread)
{
    decode::Position p;
    for (const HexCommandText& inquiry : step.inquiries) {
        const CommandFrame asked = Bytes(inquiry);
        const auto m = std::find_if(r.asked.begin(), r.asked.end(), [&](const AskedMessage& a) {
            return std::equal(asked.begin(), asked.end(), a.question.bytes().begin(), a.question.bytes().end());
        });
        if (m == r.asked.end() || !m->settled || m->answers.empty() || !decode::ReadPosition(m->answers.back(), asked, p)) {
            unread = inquiry;
            return p;
        }
    }
    return p;
}

bool IsExpectation(Reading r) { return r == Reading::ExpectMoved || r == Reading::ExpectStill || r == Reading::ExpectPreset; }

// One run: the line, its listener, what the camera was last seen to be, and the writers.
class Run {
public:
    Run(CMSComm& comm, const RunOptions& options, std::FILE* watched, std::span<RunWriter* const> writers)
        : m_comm(comm), m_options(options), m_start(Clock::now())
        , m_listener(comm, m_start, {options.replyTimeoutMs, options.retries}, watched), m_writers(writers)
    {
        if (NumberedLine* numbered = comm.GetNumberedLine())
            numbered->SetQuietTime(options.paceMs);
    }

    // Runs `step`, judges it and hands its report to the writers; the status it gives the
    // run (0: the run goes on). With `entry` a step of a probe, whose refusal or silence is
    // recorded, not a failure: only a lost line, a signal or a failed write ends the run.
    int Do(const Step& step, StepReport& r)
    {
        const auto begin = Clock::now();
        r.startNs = NsSince(m_start, begin);
        try {
            Execute(step, r);
        } catch (const SerialError& e) {
            r.outcome = e.Problem().fault == SerialFault::NotViscaMessages ? Outcome::NotSent : Outcome::LineLost;
            r.problem = e.what();
        }
        Judge(step, r);
        if (step.entry != ReportEntry::None) {
            MakeEntry(step, r);
            if (m_entryTaken)
                m_entryTaken(step, r);
        }
        r.durationNs = NsSince(begin, Clock::now());
        // A motion is going once its frame went out, and ended only by a stop the camera
        // carried out (or that no answer is expected of): a refused stop leaves it going.
        if (r.outcome != Outcome::NotSent)
            m_moving |= step.starts;
        if (r.outcome == Outcome::CarriedOut || r.outcome == Outcome::NoAnswerExpected)
            m_moving &= ~step.stops;
        m_answered = m_answered || std::any_of(r.asked.begin(), r.asked.end(), [](const AskedMessage& a) { return !a.answers.empty(); });

        bool written = true;
        for (RunWriter* w : m_writers) {
            if (w->Step(step, r))
                continue;
            written = false;
            if (m_failed.insert(w).second)  // said once: the lines after it are dropped
                std::fprintf(stderr, "brenlo-send: the output cannot be written: %s\n", w->Problem().c_str());
        }
        if (!written)
            return kOutputFailed;
        switch (r.outcome) {
        case Outcome::LineLost:
            std::fprintf(stderr, "brenlo-send: the line was lost: %s\n", r.problem.c_str());
            return kLineFailed;
        case Outcome::NotSent:
            std::fprintf(stderr, "brenlo-send: %s: %s\n", step.name.c_str(), r.problem.c_str());
            return kLineFailed;
        case Outcome::Interrupted:
            if (!PendingSignal()) {
                std::fprintf(stderr, "brenlo-send: the output cannot be written: its reader has gone\n");
                return kOutputFailed;
            }
            return kCarriedOut;  // the signal's status is the run's
        default: break;
        }
        if (step.entry != ReportEntry::None)
            return kCarriedOut;
        switch (r.outcome) {
        case Outcome::DeviceError: return kDeviceError;
        case Outcome::NoAnswer: return kNoAnswer;
        case Outcome::NotAsExpected: return kNotAsExpected;
        default: return kCarriedOut;
        }
    }

    // The run is over with `status` so far: the stops of what still moves go out when it
    // ended early (or always, with `stopWhatMoves`), then the steps that never ran are
    // named, then the writers end. Returns the final status.
    int Finish(int status, std::span<const Step> notRun, bool stopWhatMoves, const ComparisonEnd* comparison = nullptr)
    {
        if (const int sig = PendingSignal())
            status = 128 + sig;
        if (m_moving != kNoMotion && (status != kCarriedOut || stopWhatMoves)) {
            // Ending with the head moving: the stop of every motion set going and not ended
            // goes out first, and waits for its answer as a step does. A signal that comes
            // now ends the program at once.
            m_listener.WatchEnds(false);
            for (const Step& stop : StopSteps(m_moving, m_options.protocol)) {
                StepReport r;
                r.onTheWayOut = true;
                const int stopped = Do(stop, r);
                if (status == kCarriedOut)
                    status = stopped;
            }
        }
        for (const Step& s : notRun)
            for (RunWriter* w : m_writers)
                w->NotRun(s);
        RunEnd end{status, NsSince(m_start, Clock::now()), comparison};
        for (RunWriter* w : m_writers)
            if (!w->End(end)) {
                std::fprintf(stderr, "brenlo-send: %s\n", w->Problem().c_str());
                // A run that passed has still failed its station when its results are not written.
                end.status = status = status == kCarriedOut ? kOutputFailed : status;
            }
        return status;
    }

    bool AnsweredAnything() const { return m_answered; }
    // Called with each probe step's report once its entry is made, before the writers have it.
    void OnEntry(std::function<void(const Step&, StepReport&)> taken) { m_entryTaken = std::move(taken); }

private:
    void Execute(const Step& step, StepReport& r)
    {
        const auto begin = Clock::now();
        m_listener.BeginStep(r, step.name);
        if (step.waitMs >= 0) {
            r.outcome = m_listener.Read(begin + std::chrono::milliseconds(step.waitMs), true) == Cut::No ? Outcome::Waited
                                                                                                        : Outcome::Interrupted;
            return;
        }
        const bool close = step.entry != ReportEntry::None;
        const auto sent = Clock::now();
        r.outcome = Ask(m_comm, m_listener, step.frames, m_options, close);
        std::optional<std::int64_t> lastNs = m_listener.FinalAnswerNs();
        // A reading asks one inquiry at a time, each once the one before is answered.
        for (const HexCommandText& inquiry : step.inquiries) {
            if (!Succeeded(r.outcome))
                break;
            m_listener.NextAsk();
            r.outcome = Ask(m_comm, m_listener, {inquiry}, m_options, close);
            if (r.outcome == Outcome::NoAnswerExpected)
                r.outcome = Outcome::NoAnswer;  // a position inquiry is always answered
            lastNs = m_listener.FinalAnswerNs().has_value() ? m_listener.FinalAnswerNs() : lastNs;
        }
        if (lastNs && (r.outcome == Outcome::CarriedOut || r.outcome == Outcome::DeviceError))
            r.roundTripNs = *lastNs - NsSince(m_start, sent);
    }

    // A reading gives a position; an expectation judges it against the last reading or the
    // preset's.
    void Judge(const Step& step, StepReport& r)
    {
        if (step.reading == Reading::None)
            return;
        if (r.outcome != Outcome::CarriedOut) {
            if (IsExpectation(step.reading) && (r.outcome == Outcome::NoAnswer || r.outcome == Outcome::DeviceError)) {
                std::string inquiry;
                ReadingOf(step, r, inquiry);
                r.verdict = "cannot judge: " + std::string(r.outcome == Outcome::NoAnswer ? "no answer to" : "the camera refused")
                    + " the position inquiry " + inquiry;
            }
            return;
        }
        std::string unread;
        const decode::Position p = ReadingOf(step, r, unread);
        if (!unread.empty()) {
            r.outcome = Outcome::DeviceError;
            r.verdict = "the answer to " + unread + " gives no position";
            return;
        }
        r.position = p;
        Verdict v{true, {}};
        switch (step.reading) {
        case Reading::PresetSet: m_presets[step.preset] = p; return;
        case Reading::Position: m_last = p; return;
        case Reading::ExpectMoved: r.before = m_last; v = JudgeMoved(*step.way, *m_last, p, m_options.tolerance); break;
        case Reading::ExpectStill: r.before = m_last; v = JudgeStill(*m_last, p, m_options.tolerance); break;
        case Reading::ExpectPreset:
            r.before = m_presets[step.preset];
            v = JudgePreset(step.preset, m_presets[step.preset], p, m_options.tolerance);
            break;
        case Reading::None: break;
        }
        m_last = p;
        r.verdict = v.words;
        if (!v.met)
            r.outcome = Outcome::NotAsExpected;
    }

    // A probe's step: the camera report entry of what it got.
    void MakeEntry(const Step& step, StepReport& r)
    {
        if (r.outcome == Outcome::LineLost || r.outcome == Outcome::NotSent || r.outcome == Outcome::Interrupted || r.asked.empty())
            return;
        const AskedMessage& first = r.asked.front();
        if (step.entry == ReportEntry::Inquiry) {
            std::optional<CommandFrame> answer;
            if (first.settled && !first.answers.empty())
                answer = Bytes(first.answers.back());
            r.inquiry = report::InquiryResultOf(Bytes(first.question), answer);
        } else {
            std::vector<CommandFrame> answers;
            for (const LineFrame& a : first.answers)
                answers.push_back(Bytes(a));
            r.command = report::CommandResultOf(step.key, Bytes(step.frames.front()), answers);
        }
    }

    CMSComm& m_comm;
    RunOptions m_options;
    Clock::time_point m_start;
    Listener m_listener;
    std::span<RunWriter* const> m_writers;
    unsigned m_moving = kNoMotion;
    bool m_answered = false;
    std::optional<decode::Position> m_last;           // the last reading of a position step or an expectation
    std::map<int, decode::Position> m_presets;        // read after preset-set N
    std::function<void(const Step&, StepReport&)> m_entryTaken;
    std::set<const RunWriter*> m_failed;              // writers that could not write
};

// The steps of a probe's inquiries in `protocol`'s table.
std::vector<Step> InquirySteps(const ProtocolSelection& protocol)
{
    std::vector<Step> steps;
    for (const InquiryRow& row : protocol.pelcoD ? PelcoDQueries() : ViscaInquiries()) {
        Step s{std::string("inquiry ") + row.key, {row.text}};
        s.entry = ReportEntry::Inquiry;
        s.key = row.key;
        steps.push_back(std::move(s));
    }
    return steps;
}

// Compares a probe step's entry with the reference's.
void Compare(const Step& step, StepReport& r, const report::CameraReport& reference, bool visca)
{
    if (r.inquiry) {
        const report::InquiryResult* ref = report::FindInquiry(reference, r.inquiry->inquiry);
        const bool version = visca && step.key == ViscaInquiries().front().key;
        if (ref)
            r.differences = report::CompareInquiry(*r.inquiry, *ref, visca);
        if (version) {
            const auto unit = r.inquiry->reply ? report::CameraOfVersionReply(*r.inquiry->reply) : std::nullopt;
            const auto who = report::CompareCamera(unit.value_or(report::Camera{}), reference.camera);
            r.differences.insert(r.differences.end(), who.begin(), who.end());
        }
        r.compared = ref || (version && reference.camera.vendorId);
        if (!r.compared)
            r.notCompared = "the reference has no answer to it";
    } else if (r.command) {
        const report::CommandResult* ref = report::FindCommand(reference, r.command->key, r.command->command);
        r.compared = ref != nullptr;
        if (ref)
            r.differences = report::CompareCommand(*r.command, *ref);
        else
            r.notCompared = "the reference did not try it";
    }
}

// A probe: the run of its steps, the unit's report as it grows, and against a reference what
// differs and what could not be compared.
class ProbeRun {
public:
    ProbeRun(CMSComm& comm, const RunOptions& options, const ProbeOptions& probe, std::FILE* watched,
             std::span<RunWriter* const> writers)
        : m_run(comm, options, watched, writers), m_probe(probe), m_visca(!options.protocol.pelcoD)
    {
        m_run.OnEntry([this](const Step& step, StepReport& r) { Take(step, r); });
    }

    // Runs each step; false when the run must end, with `status` set.
    bool Steps(const std::vector<Step>& steps, int& status)
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (PendingSignal()) {
                m_notRun.assign(steps.begin() + static_cast<std::ptrdiff_t>(i), steps.end());
                return false;
            }
            StepReport r;
            status = m_run.Do(steps[i], r);
            if (status != kCarriedOut || PendingSignal()) {
                m_notRun.assign(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps.end());
                return false;
            }
        }
        return true;
    }

    const report::CameraReport& Unit() const { return m_unit; }

    int Finish(int status)
    {
        std::optional<ComparisonEnd> comparison;
        if (m_probe.reference) {
            comparison.emplace();
            comparison->reference = m_probe.referenceName;
            comparison->differences = std::move(m_differences);
            comparison->notCompared = std::move(m_notCompared);
            if (status == kCarriedOut)
                NotInTheUnit(*comparison);
            if (status == kCarriedOut && !comparison->differences.empty())
                status = kNotAsExpected;
        }
        if (status == kCarriedOut && !m_run.AnsweredAnything())
            status = kNoAnswer;
        return m_run.Finish(status, m_notRun, true, comparison ? &*comparison : nullptr);
    }

private:
    void Take(const Step& step, StepReport& r)
    {
        if (r.inquiry)
            m_unit.inquiries.push_back(*r.inquiry);
        if (r.command)
            m_unit.commands.push_back(*r.command);
        if (!m_probe.reference)
            return;
        Compare(step, r, *m_probe.reference, m_visca);
        for (const std::string& d : r.differences)
            m_differences.push_back({step.name, d});
        if (!r.notCompared.empty())
            m_notCompared.push_back({step.name, r.notCompared});
    }

    // The reference's entries that no step of the probe stood for.
    void NotInTheUnit(ComparisonEnd& comparison) const
    {
        const report::Unmatched left = report::UnmatchedEntries(m_unit, *m_probe.reference);
        for (const report::InquiryResult* i : left.inquiries) {
            const InquiryRow* row = m_visca ? FindViscaInquiry(i->inquiry) : nullptr;
            comparison.notCompared.push_back({"reference inquiry " + (row ? std::string(row->key) : BytesToHexText(i->inquiry)),
                                              row ? "not asked of the unit" : "Brenlo does not ask it", true});
        }
        const auto rows = SettingCommands();
        for (const report::CommandResult* c : left.commands) {
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const SettingCommand& s) { return c->key == s.key; });
            const char* why = row == rows.end()          ? "Brenlo does not try it"
                : row->moves && !m_probe.moves            ? "it moves the camera: --report-moves tries it"
                                                          : "not tried on the unit: its inquiry gave nothing to set";
            comparison.notCompared.push_back(
                {"reference command " + (c->key.empty() ? BytesToHexText(c->command) : c->key), why, true});
        }
    }

    Run m_run;
    const ProbeOptions& m_probe;
    bool m_visca;
    report::CameraReport m_unit;
    std::vector<Noted> m_differences, m_notCompared;
    std::vector<Step> m_notRun;
};

// The commands a probe tries, by the unit's answers so far.
std::vector<Step> CommandSteps(const report::CameraReport& unit, bool moves, const ProtocolSelection& protocol)
{
    std::vector<Step> steps;
    for (const report::CommandToTry& c : report::CommandsToTry(unit.inquiries, moves)) {
        Step s = FramesStep(std::string("command ") + c.row->key, c.texts, protocol);
        s.entry = ReportEntry::Command;
        s.key = c.row->key;
        steps.push_back(std::move(s));
    }
    return steps;
}

} // namespace

int RunSteps(const std::vector<Step>& steps, CMSComm& comm, const RunOptions& options, std::FILE* watched,
             std::span<RunWriter* const> writers)
{
    Run run(comm, options, watched, writers);
    int status = kCarriedOut;
    std::size_t next = 0;
    for (; next < steps.size(); ++next) {
        if (PendingSignal())
            break;
        StepReport r;
        status = run.Do(steps[next], r);
        if (status != kCarriedOut || PendingSignal()) {
            ++next;
            break;
        }
    }
    return run.Finish(status, std::span(steps).subspan(std::min(next, steps.size())), false);
}

int RunSteps(const std::vector<Step>& steps, CMSComm& comm, const RunOptions& options, std::FILE* out)
{
    const std::unique_ptr<RunWriter> writer = options.json ? MakeJsonWriter(out) : MakeTextWriter(out, options.replyTimeoutMs);
    RunWriter* const writers[] = {writer.get()};
    return RunSteps(steps, comm, options, out, writers);
}

int RunProbe(CMSComm& comm, const RunOptions& options, const ProbeOptions& probe, std::FILE* watched,
             std::span<RunWriter* const> writers)
{
    ProbeRun run(comm, options, probe, watched, writers);
    int status = kCarriedOut;
    if (run.Steps(InquirySteps(options.protocol), status) && !options.protocol.pelcoD)
        run.Steps(CommandSteps(run.Unit(), probe.moves, options.protocol), status);
    return run.Finish(status);
}

report::CameraReport ProbeReport(const std::string& line, const ProtocolSelection& protocol)
{
    report::CameraReport r;
    std::string program = cli::VersionText("brenlo-send");
    while (!program.empty() && program.back() == '\n')
        program.pop_back();
    r.program = program;
#if defined(_WIN32)
    r.os = "Windows";
#else
    r.os = "Linux";
#endif
    SerialProblem problem;
    const auto address = ParseLineAddress(line, problem);
    r.type = address && address->kind != LineKind::Device ? LineSchemeName(address->kind) : "serial";
    r.protocol = protocol.pelcoD ? "pelco-d" : "visca";
    return r;
}

} // namespace send
