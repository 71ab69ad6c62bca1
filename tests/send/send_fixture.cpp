#include "send_fixture.h"

#include "monitor_output.h"
#include "profile.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <csignal>

namespace send_test {

std::vector<QJsonObject> SendRun::Json() const
{
    std::vector<QJsonObject> objects;
    for (const std::string& line : lines) {
        QJsonParseError e{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << line;
        objects.push_back(doc.object());
    }
    return objects;
}

SendProcess::SendProcess(const std::vector<std::string>& args) : m_process(BRENLO_SEND_PATH, args) {}

SendRun SendProcess::Finish(milliseconds timeout)
{
    SendRun run;
    run.status = m_process.WaitExit(timeout);
    while (auto line = m_process.ReadLine(milliseconds(1000)))
        run.lines.push_back(*line);
    run.error = m_process.RemainingError();
    return run;
}

SendRun RunSend(const std::vector<std::string>& args, milliseconds timeout)
{
    return SendProcess(args).Finish(timeout);
}

std::vector<std::string> Patient(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--reply-timeout", "30000"});
    return args;
}

ScratchSettings::ScratchSettings(const std::string& protocol)
    : m_path(m_dir.file("system.ini"))
{
    EXPECT_TRUE(WriteProfileValue(m_path, "videoparam", "ytxy", protocol));
}

void ScratchSettings::MapPort(const std::string& port, const std::string& line)
{
    EXPECT_TRUE(WriteProfileValue(m_path, "ports", port, line));
}

MonitorLine::MonitorLine(std::vector<std::string> options)
    : m_process(BRENLO_MONITOR_PATH, [&] {
          std::vector<std::string> args{"--virtual", "--json"};
          args.insert(args.end(), options.begin(), options.end());
          return args;
      }())
{
    const auto first = m_process.ReadLine();
    EXPECT_TRUE(first.has_value()) << m_process.RemainingError();
    if (first)
        m_path = VirtualLinePath(*first);
}

MonitorLine::Heard MonitorLine::ToEnd()
{
    Heard heard;
    EXPECT_EQ(m_process.WaitExit(), 0);
    while (auto line = m_process.ReadLine(milliseconds(1000))) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
        (o["answer"].toBool() ? heard.answered : heard.received).push_back(o["bytes"].toString().toStdString());
    }
    return heard;
}

ModelCamera::ModelCamera(const std::string& kind, std::vector<std::string> options)
{
    std::vector<std::string> args{"--json"};
    if (kind == "pty")
        args.insert(args.end(), {"--virtual", "--stay"});
    else
        args.insert(args.end(), {"--listen", kind + ":0"});
    args.push_back("--answer");
    args.insert(args.end(), options.begin(), options.end());
    m_process = std::make_unique<ChildProcess>(BRENLO_MONITOR_PATH, args);
    const auto first = m_process->ReadLine();
    EXPECT_TRUE(first.has_value()) << m_process->RemainingError();
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(first.value_or("{}"))).object();
    m_device = (kind == "pty" ? o["virtual_line"] : o["listening"]).toString().toStdString();
    EXPECT_FALSE(m_device.empty()) << first.value_or("");
}

ModelCamera::~ModelCamera()
{
    if (m_process->Running())
        Stop();
}

std::vector<MonitorRecord> ModelCamera::Stop()
{
    // What it printed is read to its end first: a monitor whose output waits in a full pipe
    // cannot finish writing it, nor end.
    m_process->Signal(SIGTERM);
    std::vector<MonitorRecord> records;
    while (auto line = m_process->ReadLine(milliseconds(5000))) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
        if (o.contains("bytes"))
            records.push_back({o["answer"].toBool(), o["bytes"].toString().toStdString(), o["time_s"].toDouble()});
    }
    EXPECT_EQ(m_process->WaitExit(), 0);
    return records;
}

} // namespace send_test
