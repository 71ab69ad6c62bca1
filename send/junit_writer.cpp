// The run as JUnit XML (--junit FILE), as CI servers and test stations' dashboards read it:
// one test suite, one test case per step (per compared entry in a comparison) with its time;
// a step that failed is a failure with its verdict and its line of answers, one that could
// not be run to its end (the line lost, a signal) an error, one that never ran skipped. The
// file is written whole when the run ends, replacing the one there or leaving it as it was.

#include "run_writer.h"

#include <QDateTime>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace send {

namespace {

enum class Kind { Passed, Failure, Error, Skipped };

struct Case {
    std::string name;
    double seconds = 0;
    Kind kind = Kind::Passed;
    std::string type = {};     // the failure's or error's result: "not as expected", "differs", "line lost"
    std::string message = {};  // its verdict
    std::string body = {};     // the step's text line
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : "; ") + p;
    return text;
}

// Why a step failed, in a few words, when it has no verdict of its own.
std::string FailureMessage(const StepReport& r, int replyTimeoutMs)
{
    if (!r.verdict.empty())
        return r.verdict;
    switch (r.outcome) {
    case Outcome::DeviceError: return "the camera answered with an error";
    case Outcome::NoAnswer: return "no answer within " + std::to_string(replyTimeoutMs) + " ms";
    case Outcome::LineLost: return "the line was lost: " + r.problem;
    case Outcome::NotSent: return "not sent: " + r.problem;
    case Outcome::Interrupted: return "interrupted";
    default: return OutcomeName(r.outcome);
    }
}

class JUnitWriter : public RunWriter {
public:
    JUnitWriter(std::string path, JUnitRun run, int replyTimeoutMs)
        : m_path(std::move(path)), m_run(std::move(run)), m_replyTimeoutMs(replyTimeoutMs)
        , m_started(QDateTime::currentDateTime())
    {
    }

    bool Step(const send::Step& step, const StepReport& r) override
    {
        Case c{Numbered(step.name + (r.onTheWayOut ? " (on the way out)" : "")), static_cast<double>(r.durationNs) / 1e9};
        c.body = StepText(step, r, m_replyTimeoutMs);
        switch (r.outcome) {
        case Outcome::LineLost:
        case Outcome::NotSent:
        case Outcome::Interrupted:
            c.kind = Kind::Error;
            break;
        case Outcome::DeviceError:
        case Outcome::NoAnswer:
        case Outcome::NotAsExpected:
            // A camera report records what the camera gave; only a comparison judges it.
            c.kind = step.entry == ReportEntry::None ? Kind::Failure : Kind::Passed;
            break;
        default: break;
        }
        if (c.kind != Kind::Passed) {
            c.type = OutcomeName(r.outcome);
            c.message = FailureMessage(r, m_replyTimeoutMs);
        }
        if (r.compared && !r.differences.empty() && c.kind == Kind::Passed) {
            c.kind = Kind::Failure;
            c.type = "differs";
            c.message = Joined(r.differences);
        }
        m_cases.push_back(std::move(c));
        return true;
    }

    void NotRun(const send::Step& step) override
    {
        m_cases.push_back({Numbered(step.name), 0, Kind::Skipped, {}, "not run: the run ended before it", {}});
    }

    bool End(const RunEnd& end) override
    {
        if (end.comparison)
            for (const Noted& n : end.comparison->notCompared)
                if (n.referenceOnly)  // no step of the run stands for it
                    m_cases.push_back({Numbered(n.entry), 0, Kind::Skipped, {}, "not compared: " + n.what, {}});
        QSaveFile file(Q(m_path));
        if (!file.open(QIODevice::WriteOnly))
            return Failed(file);
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        int failures = 0, errors = 0, skipped = 0;
        for (const Case& c : m_cases) {
            failures += c.kind == Kind::Failure;
            errors += c.kind == Kind::Error;
            skipped += c.kind == Kind::Skipped;
        }
        const QString tests = QString::number(m_cases.size());
        const QString seconds = QString::number(static_cast<double>(end.durationNs) / 1e9, 'f', 3);
        xml.writeStartElement("testsuites");
        xml.writeAttribute("name", "brenlo-send");
        xml.writeAttribute("tests", tests);
        xml.writeAttribute("failures", QString::number(failures));
        xml.writeAttribute("errors", QString::number(errors));
        xml.writeAttribute("skipped", QString::number(skipped));
        xml.writeAttribute("time", seconds);
        xml.writeStartElement("testsuite");
        xml.writeAttribute("name", Q(m_run.suite));
        xml.writeAttribute("tests", tests);
        xml.writeAttribute("failures", QString::number(failures));
        xml.writeAttribute("errors", QString::number(errors));
        xml.writeAttribute("skipped", QString::number(skipped));
        xml.writeAttribute("time", seconds);
        xml.writeAttribute("timestamp", m_started.toString(Qt::ISODate));
        xml.writeStartElement("properties");
        for (const auto& [name, value] : {std::pair{"line", m_run.line}, {"protocol", m_run.protocol},
                                          {"command", m_run.command}, {"exit status", std::to_string(end.status)}}) {
            xml.writeStartElement("property");
            xml.writeAttribute("name", name);
            xml.writeAttribute("value", Q(value));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        for (const Case& c : m_cases) {
            xml.writeStartElement("testcase");
            xml.writeAttribute("classname", Q(m_run.suite));
            xml.writeAttribute("name", Q(c.name));
            xml.writeAttribute("time", QString::number(c.seconds, 'f', 3));
            if (c.kind != Kind::Passed) {
                xml.writeStartElement(c.kind == Kind::Failure ? "failure" : c.kind == Kind::Error ? "error" : "skipped");
                xml.writeAttribute("message", Q(c.message));
                if (!c.type.empty())
                    xml.writeAttribute("type", Q(c.type));
                if (!c.body.empty())
                    xml.writeCharacters(Q(c.body));
                xml.writeEndElement();
            } else if (!c.body.empty()) {
                xml.writeTextElement("system-out", Q(c.body));
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();
        if (xml.hasError() || !file.commit())
            return Failed(file);
        return true;
    }

    std::string Problem() const override { return m_problem; }

private:
    // "03 stop": the step's place in the run first, so that two steps of one name stay two
    // test cases and a report lists them in the run's order.
    std::string Numbered(const std::string& name)
    {
        std::string number = std::to_string(m_cases.size() + 1);
        if (number.size() < 3)
            number.insert(0, 3 - number.size(), '0');
        return number + " " + name;
    }

    bool Failed(const QSaveFile& file)
    {
        m_problem = "cannot write the JUnit file " + m_path + ": " + file.errorString().toStdString();
        return false;
    }

    std::string m_path;
    JUnitRun m_run;
    int m_replyTimeoutMs;
    QDateTime m_started;
    std::vector<Case> m_cases;
    std::string m_problem;
};

} // namespace

// Whether `path` can be written, found before anything is sent: a file there is left as it is.
bool CanWriteFile(const std::string& path, const char* what, std::string& error)
{
    QSaveFile probe(Q(path));
    if (!probe.open(QIODevice::WriteOnly)) {
        error = std::string("cannot write the ") + what + " " + path + ": " + probe.errorString().toStdString();
        return false;
    }
    probe.cancelWriting();
    return true;
}

std::unique_ptr<RunWriter> MakeJUnitWriter(const std::string& path, JUnitRun run, int replyTimeoutMs, std::string& error)
{
    if (!CanWriteFile(path, "JUnit file", error))
        return nullptr;
    return std::make_unique<JUnitWriter>(path, std::move(run), replyTimeoutMs);
}

} // namespace send
