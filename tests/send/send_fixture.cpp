#include "send_fixture.h"

#include "monitor_output.h"
#include "profile.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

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

} // namespace send_test
