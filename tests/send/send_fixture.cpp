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

SendProcess::SendProcess(const std::vector<std::string>& args) : process_(BRENLO_SEND_PATH, args) {}

SendRun SendProcess::Finish(milliseconds timeout)
{
    SendRun run;
    run.status = process_.WaitExit(timeout);
    while (auto line = process_.ReadLine(milliseconds(1000)))
        run.lines.push_back(*line);
    run.error = process_.RemainingError();
    return run;
}

SendRun RunSend(const std::vector<std::string>& args, milliseconds timeout)
{
    return SendProcess(args).Finish(timeout);
}

ScratchSettings::ScratchSettings(const std::string& protocol)
    : path_(dir_.file("system.ini"))
{
    EXPECT_TRUE(WriteProfileValue(path_, "videoparam", "ytxy", protocol));
}

void ScratchSettings::MapPort(const std::string& port, const std::string& line)
{
    EXPECT_TRUE(WriteProfileValue(path_, "ports", port, line));
}

MonitorLine::MonitorLine(std::vector<std::string> options)
    : process_(BRENLO_MONITOR_PATH, [&] {
          std::vector<std::string> args{"--virtual", "--json"};
          args.insert(args.end(), options.begin(), options.end());
          return args;
      }())
{
    const auto first = process_.ReadLine();
    EXPECT_TRUE(first.has_value()) << process_.RemainingError();
    if (first)
        path_ = VirtualLinePath(*first);
}

MonitorLine::Heard MonitorLine::ToEnd()
{
    Heard heard;
    EXPECT_EQ(process_.WaitExit(milliseconds(5000)), 0);
    while (auto line = process_.ReadLine(milliseconds(1000))) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
        (o["answer"].toBool() ? heard.answered : heard.received).push_back(o["bytes"].toString().toStdString());
    }
    return heard;
}

} // namespace send_test
